/*
 * Reads a JSON value into a NamedFile by field position; name is required, the other five fields
 * may be left out.
 */
#include "commands/named_file_record.h"

#include <array>

#include "commands/records.h"
#include "dispatch/arg_check.h"

namespace qb {
namespace {

// The index passed to each read points into this list, so 4 means encoding; reordering it means
// renumbering the reads.
constexpr std::array<std::string_view, 6> kFields = {"name", "text", "picture", "bom", "encoding", "eol"};

}  // namespace

ReadError read_named_file(const Json& value, NamedFile& out) {
  out = NamedFile{};
  StructReader reader(value, "NamedFile", kFields);
  reader.required<std::string>(0, out.name, read_text);
  reader.optional<std::string>(1, out.text, read_text);
  reader.optional<bool>(2, out.picture, read_bool);
  reader.optional<bool>(3, out.bom, read_bool);
  reader.optional<std::string>(4, out.encoding, read_text);
  reader.optional<std::string>(5, out.eol, read_text);
  return reader.error();
}

ReadError read_named_file_arg(const Json& element, std::any& out) {
  return read_record_element<NamedFile, read_named_file>(element, out);
}

}  // namespace qb
