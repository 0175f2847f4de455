#pragma once
// Reading a file the page never named directly (found by a walk, or about to
// be rewritten): only a regular file, never through a link, and checked on
// the open descriptor so nothing swapped in after a look is read.
#include <cstdint>
#include <filesystem>
#include <string>

#include "files/file_error.h"

namespace qb {

// The file's bytes: CannotRead for a link, anything not a regular file, or a
// failed read; TooBig when it holds more than `limit` bytes (at most
// `limit` + 1 bytes are read to tell).
Result<std::string> read_plain_file(const std::filesystem::path& path, std::uint64_t limit);

}  // namespace qb
