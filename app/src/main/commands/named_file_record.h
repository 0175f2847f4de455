#pragma once
// The `NamedFile` record of save_project and save_copy, read from a JSON
// object or an array of at most six values in declared order.
#include "dispatch/json_reader.h"
#include "project/save_project.h"

namespace qb {

ReadError read_named_file(const Json& value, NamedFile& out);

}  // namespace qb
