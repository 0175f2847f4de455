#pragma once
// Reading one text file from disk, with the size limit every reader keeps.
#include <cstdint>
#include <filesystem>

#include "files/text_codec.h"

namespace qb {

// A text file may hold at most 5 MiB.
inline constexpr std::uint64_t MAX_TEXT_BYTES = 5'242'880;

// Reads and decodes the file at `path`, following a link the caller named:
// CannotRead (missing, a folder, not a regular file, unreadable), TooBig, or
// the codes of decode_text. A FIFO, device or socket is refused before it is
// opened, so a read never blocks.
Result<DecodedText> read_text_file(const std::filesystem::path& path);

// The whole file's bytes (following links, regular files only), at most
// `limit` bytes: CannotRead on any failure, TooBig past the limit.
Result<std::string> read_file_bytes(const std::filesystem::path& path, std::uint64_t limit);

}  // namespace qb
