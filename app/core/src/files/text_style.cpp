#include "files/text_style.h"

#include <algorithm>
#include <array>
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

// Bits set in x. Baseline x86-64 has no popcount instruction, and the
// library routine the compiler would call costs more than these steps.
std::uint64_t count_bits(std::uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555u);
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return (x * 0x0101010101010101u) >> 56;
}

// Where the line feeds, carriage returns and spaces are among (at most) 64
// bytes: bit k stands for byte k.
struct Masks {
  std::uint64_t lf = 0;
  std::uint64_t cr = 0;
  std::uint64_t spaces = 0;
};

#if defined(__SSE2__)
// Bit k set when byte k of the 16 at p is `byte`.
[[gnu::always_inline]] inline std::uint64_t equal_bits(const char* p, char byte) {
  const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(byte))));
}

[[gnu::always_inline]] inline std::uint64_t equal_bits_64(const char* p, char byte) {
  return equal_bits(p, byte) | equal_bits(p + 16, byte) << 16 | equal_bits(p + 32, byte) << 32 |
         equal_bits(p + 48, byte) << 48;
}
#endif

Masks masks_at(const char* p, std::size_t count) {
  Masks masks;
#if defined(__SSE2__)
  if (count == 64) {
    masks.lf = equal_bits_64(p, '\n');
    masks.cr = equal_bits_64(p, '\r');
    masks.spaces = equal_bits_64(p, ' ');
    return masks;
  }
#endif
  for (std::size_t k = 0; k < count; ++k) {
    masks.lf |= static_cast<std::uint64_t>(p[k] == '\n') << k;
    masks.cr |= static_cast<std::uint64_t>(p[k] == '\r') << k;
    masks.spaces |= static_cast<std::uint64_t>(p[k] == ' ') << k;
  }
  return masks;
}

// Line endings counted 64 bytes at a time. A carriage return followed by a
// line feed is one CRLF, seen at its line feed, which may be in the next 64
// bytes.
class EndingCounts {
 public:
  void add(const Masks& masks) {
    lf_and_pairs_ += count_bits(masks.lf);
    if ((masks.cr | cr_before_) == 0) return;  // the usual case: no carriage return near
    cr_and_pairs_ += count_bits(masks.cr);
    pairs_ += count_bits(masks.lf & ((masks.cr << 1) | cr_before_));
    cr_before_ = masks.cr >> 63;
  }

  std::uint64_t lf() const { return lf_and_pairs_ - pairs_; }
  std::uint64_t crlf() const { return pairs_; }
  std::uint64_t cr() const { return cr_and_pairs_ - pairs_; }

  LineEnding most_frequent() const {
    if (lf() < crlf() || lf() < cr()) return cr() > crlf() ? LineEnding::Cr : LineEnding::Crlf;
    return LineEnding::Lf;
  }
  bool mixed() const { return (lf() > 0) + (crlf() > 0) + (cr() > 0) > 1; }

 private:
  std::uint64_t lf_and_pairs_ = 0, cr_and_pairs_ = 0, pairs_ = 0;
  std::uint64_t cr_before_ = 0;  // 1 when the byte before these 64 is a carriage return
};

// The indentation evidence of the pieces between breaks.
class IndentTally {
 public:
  // The usual piece: `indent` spaces, then a character other than white
  // space or a break.
  void take_content(std::uint64_t indent) {
    space_lines_ += indent > 0;
    const std::uint64_t step = indent > previous_ ? indent - previous_ : previous_ - indent;
    ++steps_[step <= 8 ? step : 0];  // slots 0 and 1 are never read
    previous_ = indent;
  }

  // Takes any piece that starts at p, which is not a break. Only its
  // indentation and whether it holds more than white space matter.
  void take(const char* p, const char* end) {
    if (*p == '\t') {
      if (has_content(p, end)) ++tab_lines_;
      return;
    }
    const std::size_t indent = leading_spaces(p, end);
    p += indent;
    // Usually the first character after the indentation settles it, without
    // decoding anything.
    const auto first = p < end ? static_cast<unsigned char>(*p) : 0;
    if (!(first > ' ' && first < 0x80) && !has_content(p, end)) return;
    take_content(indent);
  }

  Indent result(IsWeb is_web) const {
    Indent indent;
    indent.tabs = tab_lines_ > space_lines_;
    indent.width = is_web == IsWeb::Yes ? 2 : 4;
    if (indent.tabs) return indent;
    std::uint64_t best = 0;
    for (std::uint8_t width = 2; width <= 8; ++width) {
      if (steps_[width] > best) {
        best = steps_[width];
        indent.width = width;
      }
    }
    return indent;
  }

 private:
  std::uint64_t tab_lines_ = 0, space_lines_ = 0;
  std::array<std::uint64_t, 9> steps_{};  // slots 2 to 8 are used
  std::uint64_t previous_ = 0;
};

}  // namespace

FileStyle guess_style(std::string_view text, bool bom, TextEncoding encoding, IsWeb is_web) {
  EndingCounts endings;
  IndentTally indents;
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  // The text is read 64 bytes at a time as masks of its breaks and spaces.
  // The pieces between breaks and their indentation are found from the
  // masks, so reading the next 64 bytes never waits for the work on a line
  // and the processor can overlap them.
  std::uint64_t after_break = 1;  // the text's start begins a piece
  for (std::size_t i = 0; i < text.size(); i += 64) {
    const std::size_t count = std::min<std::size_t>(64, text.size() - i);
    const Masks masks = masks_at(begin + i, count);
    endings.add(masks);
    const std::uint64_t breaks = masks.lf | masks.cr;
    const std::uint64_t inside = count == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
    // A piece starts after every break; one that starts at a break is empty
    // (as between the CR and LF of a pair) and counts for nothing.
    std::uint64_t starts = ((breaks << 1) | after_break) & ~breaks & inside;
    after_break = breaks >> 63;
    // Adding a start to the run of spaces it begins carries to the first
    // byte after them: one bit per start, except for a last run that goes on
    // past these bytes.
    std::uint64_t indented = (masks.spaces + starts) & ~masks.spaces & inside;
    for (; starts != 0; starts &= starts - 1) {
      const auto start = static_cast<std::size_t>(__builtin_ctzll(starts));
      if (indented != 0) {
        const auto after = static_cast<std::size_t>(__builtin_ctzll(indented));
        indented &= indented - 1;
        const auto first = static_cast<unsigned char>(begin[i + after]);
        if (first > ' ' && first < 0x80) {
          indents.take_content(after - start);
          continue;
        }
      }
      indents.take(begin + i + start, end);  // tabs, blank lines, runs of spaces past these bytes
    }
  }

  FileStyle style;
  style.bom = bom;
  style.encoding = encoding;
  style.eol = endings.most_frequent();
  style.mixed_eol = endings.mixed();
  style.final_newline = !text.empty() && (text.back() == '\n' || text.back() == '\r');
  style.indent = indents.result(is_web);
  return style;
}

}  // namespace qb
