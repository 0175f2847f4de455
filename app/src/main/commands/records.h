#pragma once
// Checks of the shared records that commands take, for the command table.
// Each record's reader lives beside the commands that use it.
#include "dispatch/json_reader.h"

namespace qb {

ReadError check_write_file(const Json& value);
ReadError check_named_file(const Json& value);
ReadError check_buffer_file(const Json& value);
ReadError check_open_text(const Json& value);
ReadError check_rewrite_file(const Json& value);
ReadError check_written_file(const Json& value);
ReadError check_menu_state(const Json& value);

}  // namespace qb
