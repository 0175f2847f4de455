// Any text in any scan mode gives spans sorted by range, one per range, on
// character boundaries, each holding exactly its old text; the quick look
// never hides a place the full scan finds.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/rewrite.h"
#include "files/text_codec.h"
#include "refs/reference_scan.h"

namespace {

using qb::OffsetUnit;
using qb::ReferenceSpan;
using qb::ReferenceTarget;
using qb::ScanMode;

const ReferenceTarget kTargets[] = {
    {{}, "a", "b c"},       {{}, "a.png", "b&#?.png"}, {{"d"}, "a.js", "e.js"},
    {{}, "_a.scss", "_b.scss"}, {{}, "a.less", "b.less"}, {{"d", "e"}, "a b.svg", "\xC3\xA9.svg"},
};

constexpr ScanMode kModes[] = {ScanMode::Html,   ScanMode::Css, ScanMode::Scss,    ScanMode::Less,
                               ScanMode::Script, ScanMode::Svg, ScanMode::Markdown};

void check(std::string_view text, const std::vector<ReferenceSpan>& spans, OffsetUnit unit) {
  std::vector<std::uint64_t> offsets;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const ReferenceSpan& span = spans[i];
    if (span.from > span.to || span.line == 0 || span.line_from > span.line_to) std::abort();
    if (i > 0) {
      const ReferenceSpan& prev = spans[i - 1];
      if (prev.from > span.from || (prev.from == span.from && prev.to >= span.to)) std::abort();
    }
    offsets.push_back(span.from);
    offsets.push_back(span.to);
  }
  std::vector<std::uint64_t> bytes = offsets;
  if (unit == OffsetUnit::Utf16) {
    // Sorted by start only, so the ends may run backwards: convert one by one.
    for (std::size_t i = 0; i < offsets.size(); ++i) {
      const std::uint64_t one[] = {offsets[i]};
      auto converted = qb::utf16_to_byte_offsets(text, one);
      if (!converted) std::abort();
      bytes[i] = (*converted)[0];
    }
  }
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const std::uint64_t from = bytes[2 * i], to = bytes[2 * i + 1];
    if (to > text.size()) std::abort();
    for (std::uint64_t at : {from, to})
      if (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) std::abort();
    if (text.substr(from, to - from) != spans[i].old_text) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const ScanMode mode = kModes[data[0] % std::size(kModes)];
  const ReferenceTarget& target = kTargets[(data[0] / std::size(kModes)) % std::size(kTargets)];
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (!qb::is_valid_utf8(text)) return 0;  // every scanned text has been decoded
  const std::vector<std::string> folder = target.folder;
  for (OffsetUnit unit : {OffsetUnit::Bytes, OffsetUnit::Utf16}) {
    const auto full = qb::scan_references_fully(text, mode, folder, target, unit);
    check(text, full, unit);
    if (!full.empty() && !qb::may_name_target(text, target)) std::abort();
  }
  return 0;
}
