/*
 * Reads one file of set_buffers into a local record and hands it over only when the reader holds
 * no error, so a failed read leaves the caller's record as it was.
 */
#include "commands/buffer_file_record.h"

#include "commands/records.h"
#include "dispatch/arg_check.h"

namespace qb {

ReadError read_buffer_file(const Json& value, BufferFile& out) {
  // The numbers below index this list, whose order is also that of the array form.
  static constexpr std::string_view kFields[] = {"path", "text", "picture"};
  BufferFile file;
  StructReader reader(value, "BufferFile", kFields);
  reader.required<std::string>(0, file.path, read_text);
  reader.optional<std::string>(1, file.text, read_text);
  reader.optional<bool>(2, file.picture, read_bool);
  if (reader.error()) return reader.error();
  out = std::move(file);
  return std::nullopt;
}

ReadError read_buffer_file_arg(const Json& element, std::any& out) {
  return read_record_element<BufferFile, read_buffer_file>(element, out);
}

}  // namespace qb
