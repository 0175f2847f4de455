#pragma once
// The `BufferFile` record of set_buffers, read from a JSON object or an
// array of one to three values in declared order.
#include <string>

#include "dispatch/json_reader.h"

namespace qb {

struct BufferFile {
  std::string path;
  std::string text;
  bool picture = false;
};

ReadError read_buffer_file(const Json& value, BufferFile& out);

}  // namespace qb
