#include "files/text_style.h"

#include <array>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "files/utf8.h"

namespace qb {
namespace {

bool is_white_space(char32_t c) {
  // The Unicode White_Space property.
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Calls `on_break` with the position of every CR and LF, in order. On x86-64
// sixteen bytes are looked at in one step, so long runs without a break cost
// next to nothing.
template <class OnBreak>
void for_each_break(std::string_view text, OnBreak&& on_break) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  for (; i + 16 <= text.size(); i += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    auto mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, lf), _mm_cmpeq_epi8(chunk, cr))));
    while (mask) {
      on_break(i + static_cast<std::size_t>(__builtin_ctz(mask)));
      mask &= mask - 1;
    }
  }
#endif
  for (; i < text.size(); ++i) {
    if (text[i] == '\n' || text[i] == '\r') on_break(i);
  }
}

// The number of space characters at p.
std::size_t leading_spaces(const char* p, const char* end) {
  std::size_t count = 0;
#if defined(__SSE2__)
  while (end - p >= 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto spaces = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(' '))));
    if (spaces != 0xFFFF) return count + static_cast<std::size_t>(__builtin_ctz(~spaces));
    count += 16;
    p += 16;
  }
#endif
  while (p < end && *p == ' ') {
    ++count;
    ++p;
  }
  return count;
}

// Whether the rest of a line, up to its break, holds something other than
// white space. It usually answers at the first character.
bool has_content(const char* p, const char* end) {
  while (p < end) {
    const auto b = static_cast<unsigned char>(*p);
    if (b == '\n' || b == '\r') return false;
    if (b < 0x80) {
      if (!is_white_space(b)) return true;
      ++p;
      continue;
    }
    char32_t cp = 0;
    const std::size_t n = utf8_sequence(std::string_view(p, static_cast<std::size_t>(end - p)), cp);
    if (n == 0 || !is_white_space(cp)) return true;
    p += n;
  }
  return false;
}

}  // namespace

FileStyle guess_style(std::string_view text, bool bom, TextEncoding encoding, IsWeb is_web) {
  std::uint64_t lf = 0, crlf = 0, cr = 0;
  std::uint64_t tab_lines = 0, space_lines = 0;
  std::array<std::uint64_t, 9> steps{};  // slots 2 to 8 are used
  std::uint64_t previous = 0;

  const char* const begin = text.data();
  const char* const end = begin + text.size();
  // One piece between breaks: only its indentation and whether it holds more
  // than white space matter.
  auto take_line = [&](const char* p) {
    if (*p == '\t') {
      if (has_content(p, end)) ++tab_lines;
      return;
    }
    const std::size_t indent = leading_spaces(p, end);
    p += indent;
    // Usually the first character after the indentation settles it.
    const auto first = p < end ? static_cast<unsigned char>(*p) : 0;
    if (!(first > ' ' && first < 0x80) && !has_content(p, end)) return;
    if (indent > 0) ++space_lines;
    const std::uint64_t step = indent > previous ? indent - previous : previous - indent;
    ++steps[step <= 8 ? step : 0];  // slots 0 and 1 are never read
    previous = indent;
  };

  if (!text.empty()) take_line(begin);
  std::size_t pair_lf = std::string_view::npos;  // the LF of a CR LF, already counted
  for_each_break(text, [&](std::size_t at) {
    if (at == pair_lf) return;
    std::size_t next = at + 1;
    if (text[at] == '\n') {
      ++lf;
    } else if (next < text.size() && text[next] == '\n') {
      ++crlf;
      pair_lf = next;
      ++next;  // the empty piece between CR and LF counts for nothing
    } else {
      ++cr;
    }
    if (next < text.size()) take_line(begin + next);
  });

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
