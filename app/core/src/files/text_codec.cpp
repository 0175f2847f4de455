#include "files/text_codec.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "files/utf8.h"

namespace qb {

std::string_view encoding_name(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Utf8: return "utf8";
    case TextEncoding::Utf16Le: return "utf16le";
    case TextEncoding::Utf16Be: return "utf16be";
  }
  return "utf8";
}

std::string_view line_ending_name(LineEnding ending) {
  switch (ending) {
    case LineEnding::Lf: return "lf";
    case LineEnding::Crlf: return "crlf";
    case LineEnding::Cr: return "cr";
  }
  return "lf";
}

std::optional<TextEncoding> parse_encoding(std::string_view word) {
  if (word.empty() || word == "utf8") return TextEncoding::Utf8;
  if (word == "utf16le") return TextEncoding::Utf16Le;
  if (word == "utf16be") return TextEncoding::Utf16Be;
  return std::nullopt;
}

std::optional<LineEnding> parse_line_ending(std::string_view word) {
  if (word.empty() || word == "lf") return LineEnding::Lf;
  if (word == "crlf") return LineEnding::Crlf;
  if (word == "cr") return LineEnding::Cr;
  return std::nullopt;
}

namespace {

// Whether a NUL byte ends a UTF-8 check: it does for decoding a file (a NUL
// means the file is not text), not for checking editor text.
enum class NulStops { No, Yes };

// The index of the first byte from `i` on that is not plain ASCII (0x80 or
// above, or NUL when NUL stops), or `size`.
std::size_t skip_ascii(const char* p, std::size_t i, std::size_t size, NulStops nul) {
#if defined(__SSE2__)
  // Web files are nearly all ASCII: 64 bytes are tested with one branch, and
  // the NUL test rides along so a file is read once, not twice. A byte is
  // NUL when the smallest of four bytes at one place is 0.
  const __m128i zero = _mm_setzero_si128();
  auto load = [p](std::size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)); };
  // Bit k set when byte k of the block is special.
  auto special_bits = [&](__m128i block) -> std::uint64_t {
    if (nul == NulStops::Yes) block = _mm_or_si128(block, _mm_cmpeq_epi8(block, zero));
    return static_cast<unsigned>(_mm_movemask_epi8(block));
  };
  while (i + 64 <= size) {
    const __m128i a = load(i), b = load(i + 16), c = load(i + 32), d = load(i + 48);
    __m128i special = _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d));
    if (nul == NulStops::Yes) {
      const __m128i least = _mm_min_epu8(_mm_min_epu8(a, b), _mm_min_epu8(c, d));
      special = _mm_or_si128(special, _mm_cmpeq_epi8(least, zero));
    }
    if (_mm_movemask_epi8(special) != 0) {
      const std::uint64_t bits =
          special_bits(a) | special_bits(b) << 16 | special_bits(c) << 32 | special_bits(d) << 48;
      return i + static_cast<std::size_t>(__builtin_ctzll(bits));
    }
    i += 64;
  }
  while (i + 16 <= size) {
    if (const std::uint64_t bits = special_bits(load(i))) return i + static_cast<std::size_t>(__builtin_ctzll(bits));
    i += 16;
  }
#endif
  for (; i < size; ++i) {
    const auto b = static_cast<unsigned char>(p[i]);
    if (b >= 0x80 || (b == 0 && nul == NulStops::Yes)) return i;
  }
  return size;
}

struct Utf8Check {
  enum Stop { End, Nul, Invalid } stop;
  std::size_t at;  // where it stopped
};

// Checks the bytes as UTF-8 (no overlongs, no surrogates, at most U+10FFFF)
// in one pass, stopping at the first NUL when NUL stops.
Utf8Check check_utf8(std::string_view bytes, NulStops nul) {
  const char* const p = bytes.data();
  const std::size_t size = bytes.size();
  std::size_t i = 0;
  while (true) {
    i = skip_ascii(p, i, size, nul);
    if (i == size) return {Utf8Check::End, i};
    if (p[i] == 0) return {Utf8Check::Nul, i};
    // A run of characters outside ASCII, as in text that is not English.
    while (i < size && static_cast<unsigned char>(p[i]) >= 0x80) {
      char32_t cp;
      const std::size_t n = utf8_sequence(bytes.substr(i), cp);
      if (n == 0) return {Utf8Check::Invalid, i};
      i += n;
    }
  }
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) { return check_utf8(bytes, NulStops::No).stop == Utf8Check::End; }

namespace {

bool has_nul(std::string_view bytes) { return std::memchr(bytes.data(), 0, bytes.size()) != nullptr; }

// The UTF-8 checks of decoding a file: a NUL anywhere gives NotText, even
// after an invalid sequence (then the rest is searched for one).
std::optional<FileError> utf8_fault(std::string_view text) {
  const Utf8Check check = check_utf8(text, NulStops::Yes);
  switch (check.stop) {
    case Utf8Check::End: return std::nullopt;
    case Utf8Check::Nul: return FileError::NotText;
    case Utf8Check::Invalid: break;
  }
  return has_nul(text.substr(check.at)) ? FileError::NotText : FileError::OtherEncoding;
}

char* put_utf8(char* out, char32_t cp) {
  if (cp < 0x80) {
    *out++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out++ = static_cast<char>(0xC0 | (cp >> 6));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (cp >> 12));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (cp >> 18));
    *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

template <bool Little>
char16_t unit_at(const std::uint8_t* p, std::size_t i) {
  const std::uint8_t a = p[2 * i], b = p[2 * i + 1];
  return static_cast<char16_t>(Little ? (a | (b << 8)) : ((a << 8) | b));
}

// Copies units from `i` on while they come in blocks of sixteen ASCII
// characters (no NUL), one byte each, and answers where it stopped. Markup
// is mostly ASCII even in other languages, so most of a file goes sixteen
// units at a time; the rest is left to the unit-by-unit decoder.
template <bool Little>
std::size_t copy_ascii_units(const std::uint8_t* p, std::size_t i, std::size_t units, char*& out) {
#if defined(__SSE2__)
  auto load = [p](std::size_t unit) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * unit));
    return Little ? v : _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
  };
  // As signed numbers, units of 0x8000 and above are negative, so two
  // comparisons find the ones in 1 to 0x7F.
  auto ascii = [](__m128i v) {
    return _mm_and_si128(_mm_cmpgt_epi16(v, _mm_setzero_si128()), _mm_cmplt_epi16(v, _mm_set1_epi16(0x80)));
  };
  for (; i + 16 <= units; i += 16, out += 16) {
    const __m128i a = load(i), b = load(i + 8);
    if (_mm_movemask_epi8(_mm_and_si128(ascii(a), ascii(b))) != 0xFFFF) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(a, b));
  }
#endif
  return i;
}

// One pass: a NUL unit anywhere wins over every other fault, then an odd
// length, then an unpaired surrogate.
template <bool Little>
Result<DecodedText> decode_utf16(ByteView bytes, TextEncoding encoding) {
  const std::size_t units = (bytes.size() - 2) / 2;
  const std::uint8_t* p = bytes.data() + 2;
  DecodedText out;
  out.bom = true;
  out.encoding = encoding;
  // The text is decoded into a small buffer that stays in the cache and
  // appended from there: the result is reserved at its largest size (three
  // bytes a unit) but only the bytes written are touched, never zeroed first.
  out.text.reserve(3 * units);
  // One step writes at most an ASCII run, then sixteen units (seventeen when
  // the last starts a pair) of up to three bytes each.
  constexpr std::size_t kAsciiRun = 1024;
  constexpr std::size_t kMostPerStep = kAsciiRun + 17 * 3;
  char buffer[8 * 1024];
  char* w = buffer;
  bool unpaired = false;
  std::size_t i = 0;
  while (i < units && !unpaired) {
    if (static_cast<std::size_t>(buffer + sizeof buffer - w) < kMostPerStep) {
      out.text.append(buffer, w);
      w = buffer;
    }
    i = copy_ascii_units<Little>(p, i, std::min(units, i + kAsciiRun), w);
    // The sixteen units that stopped the copy, one by one (a pair may end
    // one unit further).
    const std::size_t stop = std::min(units, i + 16);
    while (i < stop) {
      const char16_t u = unit_at<Little>(p, i);
      if (u < 0x80) {
        if (u == 0) return FileError::NotText;
        *w++ = static_cast<char>(u);
      } else if (u < 0xD800 || u > 0xDFFF) {
        w = put_utf8(w, u);
      } else if (u <= 0xDBFF && i + 1 < units && unit_at<Little>(p, i + 1) >= 0xDC00 &&
                 unit_at<Little>(p, i + 1) <= 0xDFFF) {
        const char16_t low = unit_at<Little>(p, i + 1);
        w = put_utf8(w, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00));
        ++i;
      } else {
        unpaired = true;
        break;
      }
      ++i;
    }
  }
  for (; i < units; ++i) {
    if (unit_at<Little>(p, i) == 0) return FileError::NotText;
  }
  if (bytes.size() % 2 != 0 || unpaired) return FileError::OtherEncoding;
  out.text.append(buffer, w);
  return out;
}

Result<DecodedText> decode_utf16(ByteView bytes, TextEncoding encoding) {
  return encoding == TextEncoding::Utf16Le ? decode_utf16<true>(bytes, encoding) : decode_utf16<false>(bytes, encoding);
}

std::optional<TextEncoding> utf16_mark(ByteView bytes) {
  if (bytes.size() < 2) return std::nullopt;
  if (bytes[0] == 0xFF && bytes[1] == 0xFE) return TextEncoding::Utf16Le;
  if (bytes[0] == 0xFE && bytes[1] == 0xFF) return TextEncoding::Utf16Be;
  return std::nullopt;
}

bool utf8_mark(ByteView bytes) {
  return bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
}

}  // namespace

Result<DecodedText> decode_text(ByteView bytes) {
  if (auto encoding = utf16_mark(bytes)) return decode_utf16(bytes, *encoding);
  const bool bom = utf8_mark(bytes);
  const std::string_view text = as_chars(bytes.subspan(bom ? 3 : 0));
  if (auto fault = utf8_fault(text)) return *fault;
  return DecodedText{std::string(text), bom, TextEncoding::Utf8};
}

Result<DecodedText> decode_text(std::string&& bytes) {
  const ByteView view = as_bytes(bytes);
  if (auto encoding = utf16_mark(view)) return decode_utf16(view, *encoding);
  const bool bom = utf8_mark(view);
  if (auto fault = utf8_fault(std::string_view(bytes).substr(bom ? 3 : 0))) return *fault;
  if (bom) bytes.erase(0, 3);
  return DecodedText{std::move(bytes), bom, TextEncoding::Utf8};
}

namespace {

// Each line feed becomes the wanted ending; for CR LF and CR a carriage
// return right before a line feed is dropped first, so an ending already in
// the text becomes the wanted one as a whole instead of growing.
std::string convert_endings(std::string_view text, LineEnding eol) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  std::size_t start = 0;
  while (true) {
    const std::size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) {
      out.append(text.substr(start));
      return out;
    }
    std::size_t end = nl;
    if (end > start && text[end - 1] == '\r') --end;
    out.append(text.substr(start, end - start));
    out.append(eol == LineEnding::Crlf ? "\r\n" : "\r");
    start = nl + 1;
  }
}

std::uint8_t* put_unit(std::uint8_t* out, char16_t unit, bool little) {
  const auto lo = static_cast<std::uint8_t>(unit & 0xFF);
  const auto hi = static_cast<std::uint8_t>(unit >> 8);
  *out++ = little ? lo : hi;
  *out++ = little ? hi : lo;
  return out;
}

}  // namespace

Result<Bytes> encode_text(std::string_view text, bool bom, TextEncoding encoding, LineEnding eol) {
  if (!is_valid_utf8(text)) return FileError::CannotWrite;
  std::string converted;
  if (eol != LineEnding::Lf) {
    converted = convert_endings(text, eol);
    text = converted;
  }
  Bytes out;
  if (encoding == TextEncoding::Utf8) {
    out.reserve(text.size() + 3);
    if (bom) out.insert(out.end(), {0xEF, 0xBB, 0xBF});
    out.insert(out.end(), text.begin(), text.end());
    return out;
  }
  const bool little = encoding == TextEncoding::Utf16Le;
  out.resize(2 * text.size() + 2);  // a character never takes more units than UTF-8 bytes
  std::uint8_t* w = put_unit(out.data(), 0xFEFF, little);
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      w = put_unit(w, lead, little);
      ++i;
      continue;
    }
    char32_t cp = 0;
    i += utf8_sequence(text.substr(i), cp);  // never 0: the text was checked above
    if (cp < 0x10000) {
      w = put_unit(w, static_cast<char16_t>(cp), little);
    } else {
      cp -= 0x10000;
      w = put_unit(w, static_cast<char16_t>(0xD800 + (cp >> 10)), little);
      w = put_unit(w, static_cast<char16_t>(0xDC00 + (cp & 0x3FF)), little);
    }
  }
  out.resize(static_cast<std::size_t>(w - out.data()));
  return out;
}

Result<Bytes> encode_text(std::string_view text, bool bom, std::string_view encoding, std::string_view eol) {
  const auto enc = parse_encoding(encoding);
  const auto ending = parse_line_ending(eol);
  if (!enc || !ending) return FileError::CannotWrite;
  return encode_text(text, bom, *enc, *ending);
}

}  // namespace qb
