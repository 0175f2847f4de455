#include "files/text_style.h"

#include <array>
#include <cstring>

#include "files/utf8.h"

namespace qb {
namespace {

bool is_white_space(char32_t c) {
  // The Unicode White_Space property.
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The first CR or LF at or after p, else end; eight bytes at a time.
const char* find_break(const char* p, const char* end) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t highs = 0x8080808080808080ULL;
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    const std::uint64_t lf = word ^ (ones * '\n');
    const std::uint64_t cr = word ^ (ones * '\r');
    if (((lf - ones) & ~lf & highs) | ((cr - ones) & ~cr & highs)) break;
    p += 8;
  }
  while (p < end && *p != '\n' && *p != '\r') ++p;
  return p;
}

// Whether the piece holds something other than white space.
bool has_content(std::string_view piece) {
  std::size_t i = 0;
  while (i < piece.size()) {
    const auto b = static_cast<unsigned char>(piece[i]);
    if (b < 0x80) {
      if (!is_white_space(b)) return true;
      ++i;
      continue;
    }
    char32_t cp = 0;
    const std::size_t n = utf8_sequence(piece.substr(i), cp);
    if (n == 0) return true;
    if (!is_white_space(cp)) return true;
    i += n;
  }
  return false;
}

}  // namespace

FileStyle guess_style(std::string_view text, bool bom, TextEncoding encoding, IsWeb is_web) {
  std::uint64_t lf = 0, crlf = 0, cr = 0;
  std::uint64_t tab_lines = 0, space_lines = 0;
  std::array<std::uint64_t, 9> steps{};  // slots 2 to 8 are used
  std::uint64_t previous = 0;

  auto take_piece = [&](std::string_view piece) {
    if (piece.empty() || !has_content(piece)) return;
    if (piece.front() == '\t') {
      ++tab_lines;
      return;
    }
    std::uint64_t indent = 0;
    while (indent < piece.size() && piece[indent] == ' ') ++indent;
    if (indent > 0) ++space_lines;
    const std::uint64_t step = indent > previous ? indent - previous : previous - indent;
    if (step >= 2 && step <= 8) ++steps[step];
    previous = indent;
  };

  const char* begin = text.data();
  const char* end = begin + text.size();
  const char* p = begin;
  while (p < end) {
    const char* brk = find_break(p, end);
    take_piece(std::string_view(p, static_cast<std::size_t>(brk - p)));
    if (brk == end) break;
    if (*brk == '\r') {
      if (brk + 1 < end && brk[1] == '\n') {
        ++crlf;
        p = brk + 2;  // the empty piece between CR and LF counts for nothing
      } else {
        ++cr;
        p = brk + 1;
      }
    } else {
      ++lf;
      p = brk + 1;
    }
  }

  FileStyle style;
  style.bom = bom;
  style.encoding = encoding;
  if (lf < crlf || lf < cr) {
    style.eol = cr > crlf ? LineEnding::Cr : LineEnding::Crlf;
  } else {
    style.eol = LineEnding::Lf;
  }
  style.mixed_eol = (lf > 0) + (crlf > 0) + (cr > 0) > 1;
  style.final_newline = !text.empty() && (text.back() == '\n' || text.back() == '\r');

  const std::uint8_t default_width = is_web == IsWeb::Yes ? 2 : 4;
  style.indent.tabs = tab_lines > space_lines;
  style.indent.width = default_width;
  if (!style.indent.tabs) {
    std::uint64_t best = 0;
    for (std::uint8_t width = 2; width <= 8; ++width) {
      if (steps[width] > best) {
        best = steps[width];
        style.indent.width = width;
      }
    }
  }
  return style;
}

}  // namespace qb
