#pragma once
// `WriteFile`: one file for write_files to write.
#include <string>

#include "dispatch/json_reader.h"

namespace qb {

struct WriteFile {
  std::string path;
  std::string text;  // line feeds as line breaks
  bool must_not_exist = false;
  bool bom = false;
  std::string encoding;  // empty: utf8
  std::string eol;       // empty: lf
};

// An object (unknown keys ignored) or an array of up to six values in the
// order path, text, mustNotExist, bom, encoding, eol.
ReadError read_write_file(const Json& value, WriteFile& out);

}  // namespace qb
