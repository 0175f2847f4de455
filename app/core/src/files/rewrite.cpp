#include "files/rewrite.h"

#include <algorithm>
#include <numeric>

#include "files/fingerprint.h"
#include "files/paths.h"
#include "files/text_file.h"

namespace qb {
namespace {

// Each of the root's components equals the candidate's at that place.
bool lies_under(const std::filesystem::path& root, const std::filesystem::path& candidate) {
  auto r = root.begin();
  auto c = candidate.begin();
  for (; r != root.end(); ++r) {
    if (r->empty() || *r == ".") continue;  // a trailing slash or a `.` says nothing
    while (c != candidate.end() && (c->empty() || *c == ".")) ++c;
    if (c == candidate.end() || r->native() != c->native()) return false;
    ++c;
  }
  return true;
}

// The spans' indices in span_order, ties keeping their given order.
std::vector<std::size_t> sorted_order(std::span<const RewriteSpan> spans) {
  std::vector<std::size_t> order(spans.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return span_order(spans[a], spans[b]); });
  return order;
}

std::vector<std::uint64_t> span_offsets(std::span<const RewriteSpan> spans, const std::vector<std::size_t>& order) {
  std::vector<std::uint64_t> offsets;
  offsets.reserve(2 * order.size());
  for (std::size_t i : order) {
    offsets.push_back(spans[i].from);
    offsets.push_back(spans[i].to);
  }
  return offsets;
}

bool continues_character(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::size_t sequence_length(unsigned char lead) {
  if (lead < 0xC0) return 1;  // ASCII, or a stray continuation byte taken alone
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

}  // namespace

Result<std::filesystem::path> check_writable(std::string_view path_text, std::span<const std::filesystem::path> roots) {
  const std::filesystem::path path(path_text);
  const std::filesystem::path name = path.filename();
  if (!path.has_parent_path() || name.empty() || name == "." || name == "..") return FileError::CannotWrite;
  auto parent = canonical_path(path.parent_path());
  if (!parent) return FileError::CannotWrite;
  std::filesystem::path candidate = *parent / name;

  const bool inside = std::any_of(roots.begin(), roots.end(),
                                  [&](const std::filesystem::path& root) { return lies_under(root, candidate); });
  if (!inside) return FileError::CannotWrite;

  // Not followed: a link named in the path is refused, never written through.
  auto meta = file_meta(candidate, FollowLinks::No);
  if (!meta || meta->type != EntryType::Regular) return FileError::CannotWrite;
  if (meta->read_only) return FileError::ReadOnly;
  return candidate;
}

bool span_order(const RewriteSpan& a, const RewriteSpan& b) {
  return a.from < b.from || (a.from == b.from && a.to < b.to);
}

std::optional<std::vector<std::uint64_t>> utf16_to_byte_offsets(std::string_view text,
                                                                std::span<const std::uint64_t> offsets) {
  std::vector<std::uint64_t> out;
  out.reserve(offsets.size());
  std::uint64_t unit = 0;
  std::size_t byte = 0;
  for (std::uint64_t wanted : offsets) {
    while (unit < wanted) {
      if (byte >= text.size()) return std::nullopt;
      const std::size_t length = std::min(sequence_length(static_cast<unsigned char>(text[byte])), text.size() - byte);
      byte += length;
      unit += length == 4 ? 2 : 1;
    }
    if (unit != wanted) return std::nullopt;
    out.push_back(byte);
  }
  return out;
}

namespace {

// The text with each span's range replaced by its new text; `offsets` holds
// the byte range of the spans in `order`, two numbers each, non-overlapping.
std::string splice(std::string_view text, std::span<const RewriteSpan> spans, std::span<const std::size_t> order,
                   std::span<const std::uint64_t> offsets) {
  std::string out;
  out.reserve(text.size());
  std::uint64_t copied = 0;
  for (std::size_t k = 0; k < order.size(); ++k) {
    out.append(text.substr(copied, offsets[2 * k] - copied));
    out.append(spans[order[k]].new_text);
    copied = offsets[2 * k + 1];
  }
  out.append(text.substr(copied));
  return out;
}

}  // namespace

Result<std::string> apply_spans(std::string_view text, std::span<const RewriteSpan> spans, Utf16Offsets utf16) {
  if (spans.empty()) return std::string(text);
  const std::vector<std::size_t> order = sorted_order(spans);

  std::uint64_t running_end = 0;
  for (std::size_t i : order) {
    if (spans[i].from < running_end || spans[i].to < spans[i].from) return FileError::CannotWrite;
    running_end = spans[i].to;
  }

  std::vector<std::uint64_t> offsets = span_offsets(spans, order);
  if (utf16 == Utf16Offsets::Yes) {
    auto bytes = utf16_to_byte_offsets(text, offsets);
    if (!bytes) return FileError::CannotWrite;
    offsets = std::move(*bytes);
  } else {
    for (std::uint64_t offset : offsets) {
      if (offset > text.size()) return FileError::CannotWrite;
      if (offset < text.size() && continues_character(text[offset])) return FileError::CannotWrite;
    }
  }

  for (std::size_t k = 0; k < order.size(); ++k) {
    const std::string_view old_text = spans[order[k]].old_text;
    const std::uint64_t from = offsets[2 * k], to = offsets[2 * k + 1];
    if (text.substr(from, to - from) != old_text) return FileError::CannotWrite;
  }

  return splice(text, spans, order, offsets);
}

Result<std::string> apply_spans_keeping_endings(std::string_view disk_text, std::string_view editor_text,
                                                std::span<const RewriteSpan> spans) {
  // One unit per CR LF pair, else per byte; each unit is one byte of the
  // editor text, where every ending is a single LF.
  std::size_t pairs = 0;
  for (std::size_t at = disk_text.find("\r\n"); at != std::string_view::npos; at = disk_text.find("\r\n", at + 2))
    ++pairs;
  if (disk_text.size() - pairs != editor_text.size()) return FileError::ChangedOnDisk;

  const std::vector<std::size_t> order = sorted_order(spans);
  auto editor_offsets = utf16_to_byte_offsets(editor_text, span_offsets(spans, order));
  if (!editor_offsets) return FileError::CannotWrite;

  // Map the editor offsets (non-decreasing) to disk positions in one pass.
  std::vector<std::uint64_t> disk_offsets;
  disk_offsets.reserve(editor_offsets->size());
  std::uint64_t unit = 0;
  std::size_t position = 0;
  for (std::uint64_t wanted : *editor_offsets) {
    while (unit < wanted) {
      position += disk_text.compare(position, 2, "\r\n") == 0 ? 2 : 1;
      ++unit;
    }
    disk_offsets.push_back(position);
  }

  return splice(disk_text, spans, order, disk_offsets);
}

Result<std::string> read_unchanged(const std::filesystem::path& path, std::uint64_t size, std::string_view hash) {
  // A file longer than expected has changed; it need not be read whole.
  auto bytes = read_file_bytes(path, size);
  if (!bytes) return bytes.error() == FileError::TooBig ? FileError::ChangedOnDisk : FileError::CannotWrite;
  if (bytes->size() != size || file_fingerprint(*bytes) != hash) return FileError::ChangedOnDisk;
  return std::move(bytes).value();
}

}  // namespace qb
