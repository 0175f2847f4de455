/*
 * Reads one JSON record into a WriteFile, and for the command table appends it to a vector kept in
 * a std::any.
 */
#include "commands/write_file_record.h"

#include "commands/records.h"
#include "dispatch/arg_check.h"

namespace qb {

ReadError read_write_file(const Json& value, WriteFile& out) {
  static constexpr std::string_view kFields[] = {"path", "text", "mustNotExist", "bom", "encoding", "eol"};
  // Filled apart from `out`, so a failed read leaves the caller's value untouched. Optional fields
  // that are missing keep the defaults of the struct.
  WriteFile file;
  StructReader reader(value, "WriteFile", kFields);
  reader.required<std::string>(0, file.path, read_text);
  reader.required<std::string>(1, file.text, read_text);
  reader.optional<bool>(2, file.must_not_exist, read_bool);
  reader.optional<bool>(3, file.bom, read_bool);
  reader.optional<std::string>(4, file.encoding, read_text);
  reader.optional<std::string>(5, file.eol, read_text);
  if (reader.error()) return reader.error();
  out = std::move(file);
  return std::nullopt;
}

ReadError read_write_file_arg(const Json& element, std::any& out) {
  return read_record_element<WriteFile, read_write_file>(element, out);
}

}  // namespace qb
