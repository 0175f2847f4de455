#pragma once
// The strict pieces a reference rewrite and its undo are built from. Each
// refuses rather than guesses, and none of them writes.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/bytes.h"
#include "files/file_error.h"

namespace qb {

struct RewriteSpan {
  std::uint64_t from = 0;  // inclusive
  std::uint64_t to = 0;    // exclusive
  std::string old_text;
  std::string new_text;
};

// Whether span offsets count UTF-16 units of an editor text, or bytes of the
// UTF-8 text of a decoded disk file.
enum class Utf16Offsets { No, Yes };

// The canonical path of a plain, writable file inside one of the (canonical)
// roots: CannotWrite for every refusal but a clear owner-write bit (ReadOnly).
// The file itself is not resolved: a link named in the path is refused.
Result<std::filesystem::path> check_writable(std::string_view path, std::span<const std::filesystem::path> roots);

bool span_order(const RewriteSpan& a, const RewriteSpan& b);

// The new text, or CannotWrite for spans that overlap, run backwards, leave
// the text, split a character, or whose old text is not there.
Result<std::string> apply_spans(std::string_view text, std::span<const RewriteSpan> spans, Utf16Offsets utf16);

// The same positions as byte offsets of the text, in one forward pass; nothing
// when an offset is past the end, inside a surrogate pair, or out of order.
std::optional<std::vector<std::uint64_t>> utf16_to_byte_offsets(std::string_view text,
                                                                std::span<const std::uint64_t> offsets);

// Applies spans made on the editor text (the disk text with CR LF, then lone
// CR, turned into LF) to the disk text, so every untouched line keeps its own
// ending. ChangedOnDisk when the two texts do not line up, CannotWrite for
// offsets that do not convert.
Result<std::string> apply_spans_keeping_endings(std::string_view disk_text, std::string_view editor_text,
                                                std::span<const RewriteSpan> spans);

// The file's bytes while it still has exactly this size and fingerprint hash:
// CannotWrite when it cannot be read, ChangedOnDisk when it differs.
Result<std::string> read_unchanged(const std::filesystem::path& path, std::uint64_t size, std::string_view hash);

}  // namespace qb
