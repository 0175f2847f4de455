/*
 * Reads a JSON value into an OpenText whose path and text are both required.
 */
#include "commands/open_text_record.h"

#include <array>

#include "commands/records.h"
#include "dispatch/arg_check.h"

namespace qb {
namespace {

constexpr std::array<std::string_view, 2> kFields = {"path", "text"};

}  // namespace

ReadError read_open_text(const Json& value, OpenText& out) {
  // Clears what the caller's record held before, so no old value outlives a failed read.
  out = OpenText{};
  StructReader reader(value, "OpenText", kFields);
  reader.required<std::string>(0, out.path, read_text);
  reader.required<std::string>(1, out.text, read_text);
  return reader.error();
}

ReadError read_open_text_arg(const Json& element, std::any& out) {
  return read_record_element<OpenText, read_open_text>(element, out);
}

}  // namespace qb
