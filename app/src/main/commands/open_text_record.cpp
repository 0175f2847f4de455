#include "commands/open_text_record.h"

#include <array>

#include "commands/records.h"

namespace qb {
namespace {

constexpr std::array<std::string_view, 2> kFields = {"path", "text"};

}  // namespace

ReadError read_open_text(const Json& value, OpenText& out) {
  out = OpenText{};
  StructReader reader(value, "OpenText", kFields);
  reader.required<std::string>(0, out.path, read_text);
  reader.required<std::string>(1, out.text, read_text);
  return reader.error();
}

ReadError check_open_text(const Json& value) {
  OpenText ignored;
  return read_open_text(value, ignored);
}

}  // namespace qb
