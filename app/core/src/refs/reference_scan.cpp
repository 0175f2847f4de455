/*
 * Finds the places in one text that name a target file and works out what to write there for its
 * new name. A cheap search for the target's stem can rule the text out; otherwise the scanner for
 * the mode collects candidates, resolve_reference keeps those that lead to the target, and the
 * hits are sorted, freed of duplicates and turned into spans. Positions are byte offsets until the
 * spans are built, where line numbers, an excerpt and, on request, UTF-16 offsets are derived from
 * them.
 */
#include "refs/reference_scan.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "refs/resolve.h"
#include "refs/scanners.h"

namespace qb {
namespace {

using sv = std::string_view;

constexpr std::size_t kLongLine = 300;  // characters
constexpr std::size_t kContext = 120;   // characters kept either side of a place in a long line

// Continuation bytes of UTF-8 have the form 10xxxxxx, so a byte that fails this test starts a
// character.
bool continues(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// UTF-16 units of the UTF-8 bytes: one per lead byte, two for a four-byte
// sequence.
std::uint64_t utf16_length(sv text) {
  std::uint64_t units = 0;
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if ((b & 0xC0) != 0x80) units += b >= 0xF0 ? 2 : 1;
  }
  return units;
}

std::size_t char_count(sv text) {
  std::size_t count = 0;
  for (char c : text) count += continues(c) ? 0 : 1;
  return count;
}

// The byte position `count` characters before `at` (not before `floor`).
std::size_t back_chars(sv text, std::size_t at, std::size_t floor, std::size_t count) {
  while (at > floor && count > 0) {
    // One byte back, then on to the lead byte, so the result does not fall inside a character
    // unless `floor` does.
    --at;
    while (at > floor && continues(text[at])) --at;
    --count;
  }
  return at;
}

std::size_t forward_chars(sv text, std::size_t at, std::size_t ceiling, std::size_t count) {
  while (at < ceiling && count > 0) {
    ++at;
    while (at < ceiling && continues(text[at])) ++at;
    --count;
  }
  return at;
}

// Byte positions in UTF-16 units, walking forward from the last one asked.
class Utf16Cursor {
 public:
  explicit Utf16Cursor(sv text) : text_(text) {}
  std::uint64_t at(std::size_t byte) {
    // A position before the last one restarts the count at the beginning of the text. Sorted
    // places that do not overlap therefore cost a single pass, while going back means counting
    // again.
    if (byte < byte_) {
      byte_ = 0;
      units_ = 0;
    }
    units_ += utf16_length(text_.substr(byte_, byte - byte_));
    byte_ = byte;
    return units_;
  }

 private:
  sv text_;
  std::size_t byte_ = 0;
  std::uint64_t units_ = 0;
};

// A `\r\n` pair is one break, noted at its `\n`, and a lone `\r` is a break too: "a\r\nb\rc" gives
// 0, 3 and 5. The leading 0 is there even for an empty text, so a lookup finds at least one line.
std::vector<std::size_t> line_starts(sv text) {
  std::vector<std::size_t> starts{0};
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
      starts.push_back(i + 1);
  }
  return starts;
}

void fill_line_text(sv text, std::size_t line_start, std::size_t line_end, std::size_t from, std::size_t to,
                    ReferenceSpan& span) {
  while (line_end > line_start && (text[line_end - 1] == '\n' || text[line_end - 1] == '\r')) --line_end;
  // A place written across a line break is shown up to the end of its line.
  const std::size_t place_to = std::min(to, line_end);
  // Keeps the start at or before the clamped end, so the lengths computed below cannot wrap
  // around.
  const std::size_t place_from = std::min(from, place_to);
  const sv line = text.substr(line_start, line_end - line_start);
  const std::uint64_t old_units = utf16_length(text.substr(from, to - from));
  if (char_count(line) <= kLongLine) {
    span.line_text = std::string(line);
    span.line_from = utf16_length(text.substr(line_start, place_from - line_start));
    span.line_to = span.line_from + old_units;
    return;
  }
  // In a line of 1000 ASCII characters with a place from 200 to 210, the window runs from 80 to
  // 330, and line_from becomes 3 + 120 = 123, where the 3 stands for the leading dots.
  const std::size_t window_start = back_chars(text, place_from, line_start, kContext);
  const std::size_t window_end = forward_chars(text, place_to, line_end, kContext);
  std::string out;
  if (window_start > line_start) out += "...";
  out.append(text.substr(window_start, window_end - window_start));
  if (window_end < line_end) out += "...";
  span.line_from = (window_start > line_start ? 3 : 0) + utf16_length(text.substr(window_start, place_from - window_start));
  span.line_to = span.line_from + old_units;
  span.line_text = std::move(out);
}

bool has_escape(sv text) {
  auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
  for (std::size_t i = text.find('%'); i != sv::npos; i = text.find('%', i + 1))
    if (i + 2 < text.size() && hex(text[i + 1]) && hex(text[i + 2])) return true;
  return false;
}

}  // namespace

bool may_name_target(sv text, const ReferenceTarget& target) {
  // The needle is the shortest form an import may use: `_theme.scss` becomes `theme`, which is
  // also found inside the full name. A file of another kind keeps its extension in the needle.
  sv needle = target.file;
  for (sv ext : {sv(".scss"), sv(".sass"), sv(".less")}) {
    if (needle.size() > ext.size() && needle.substr(needle.size() - ext.size()) == ext) {
      needle.remove_suffix(ext.size());
      break;
    }
  }
  if (!needle.empty() && needle[0] == '_') needle.remove_prefix(1);
  // A name such as `_.scss` leaves nothing to search for, so the text cannot be ruled out.
  if (needle.empty()) return true;
  if (::memmem(text.data(), text.size(), needle.data(), needle.size())) return true;
  // An escape may hide part of the name, as `%70hoto.png` does for `photo.png`, so a text with one
  // goes through the full scan.
  return has_escape(text);
}

std::vector<ReferenceSpan> scan_references_fully(sv text, ScanMode mode, std::span<const std::string> folder,
                                                 const ReferenceTarget& target, OffsetUnit unit) {
  std::vector<RawReference> raws;
  switch (mode) {
    case ScanMode::Html: scan_html_references(text, HtmlAttributes::Page, PageExtras::Yes, raws); break;
    case ScanMode::Svg: scan_html_references(text, HtmlAttributes::Svg, PageExtras::No, raws); break;
    case ScanMode::Css:
    case ScanMode::Scss:
    case ScanMode::Less: scan_css_references(text, 0, mode, "", AtRules::Yes, raws); break;
    case ScanMode::Script: scan_script_references(text, raws); break;
    case ScanMode::Markdown: scan_markdown_references(text, raws); break;
  }

  std::vector<ResolvedReference> hits;
  for (const RawReference& raw : raws)
    if (auto hit = resolve_reference(text, folder, target, raw)) hits.push_back(std::move(*hit));
  if (hits.empty()) return {};
  // The sort puts equal ranges side by side, which the removal below relies on. Being stable, it
  // keeps the candidate the scanner found first, and that one's stop characters have shaped the
  // new text.
  std::stable_sort(hits.begin(), hits.end(), [](const ResolvedReference& a, const ResolvedReference& b) {
    return a.from < b.from || (a.from == b.from && a.to < b.to);
  });
  hits.erase(std::unique(hits.begin(), hits.end(),
                         [](const ResolvedReference& a, const ResolvedReference& b) {
                           return a.from == b.from && a.to == b.to;
                         }),
             hits.end());

  const std::vector<std::size_t> starts = line_starts(text);
  Utf16Cursor cursor(text);
  std::vector<ReferenceSpan> spans;
  spans.reserve(hits.size());
  for (ResolvedReference& hit : hits) {
    ReferenceSpan span;
    // The number of line starts at or before the place is its line number from 1: with starts 0, 3
    // and 5, a place at 3 gives 2, and the line begins at starts[1].
    const auto line = std::upper_bound(starts.begin(), starts.end(), hit.from) - starts.begin();
    span.line = static_cast<std::uint64_t>(line);
    const std::size_t line_start = starts[static_cast<std::size_t>(line) - 1];
    const std::size_t line_end = static_cast<std::size_t>(line) < starts.size() ? starts[static_cast<std::size_t>(line)]
                                                                                 : text.size();
    span.old_text = std::string(text.substr(hit.from, hit.to - hit.from));
    span.new_text = std::move(hit.new_text);
    fill_line_text(text, line_start, line_end, hit.from, hit.to, span);
    if (unit == OffsetUnit::Utf16) {
      span.from = cursor.at(hit.from);
      span.to = cursor.at(hit.to);
    } else {
      span.from = hit.from;
      span.to = hit.to;
    }
    spans.push_back(std::move(span));
  }
  return spans;
}

std::vector<ReferenceSpan> scan_references(sv text, ScanMode mode, std::span<const std::string> folder,
                                           const ReferenceTarget& target, OffsetUnit unit) {
  if (!may_name_target(text, target)) return {};
  return scan_references_fully(text, mode, folder, target, unit);
}

}  // namespace qb
