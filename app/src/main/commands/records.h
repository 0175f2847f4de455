#pragma once
// The readers of the shared records for the command table: each reads one
// record into the value its body takes (see `Args::records`), and lives
// beside the record's own reader.
#include <any>

#include "dispatch/json_reader.h"

namespace qb {

ReadError read_write_file_arg(const Json& element, std::any& out);  // std::vector<WriteFile>
ReadError read_named_file_arg(const Json& element, std::any& out);  // std::vector<NamedFile>
ReadError read_menu_state_arg(const Json& value, std::any& out);    // MenuState
ReadError read_open_text_arg(const Json& element, std::any& out);   // std::vector<OpenText>
ReadError read_rewrite_file_arg(const Json& element, std::any& out);  // std::vector<RewriteFile>
ReadError read_written_file_arg(const Json& element, std::any& out);  // std::vector<WrittenFile>
ReadError read_buffer_file_arg(const Json& element, std::any& out);   // std::vector<BufferFile>

}  // namespace qb
