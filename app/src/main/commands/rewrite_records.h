#pragma once
// `RewriteFile` (with its `RewriteSpan`s) and `WrittenFile`: the plans of
// rewrite_references and restore_references.
#include "dispatch/json_reader.h"
#include "refs/restore_plan.h"
#include "refs/rewrite_plan.h"

namespace qb {

// An object, or an array of five to nine fields in the order path, open,
// size, hash, spans, text, bom, encoding, eol.
ReadError read_rewrite_file(const Json& value, RewriteFile& out);

// An object with path, at (optional), size and hash, or an array of exactly
// those four.
ReadError read_written_file(const Json& value, WrittenFile& out);

}  // namespace qb
