#pragma once
// `OpenText`: an editor text handed in place of its file.
#include "dispatch/json_reader.h"
#include "refs/walk.h"

namespace qb {

// An object with `path` and `text`, or the array [path, text].
ReadError read_open_text(const Json& value, OpenText& out);

}  // namespace qb
