// The reply writer. Most of a large reply is one or a few long strings of
// plain text; those are copied in runs between the few characters that need
// an escape. A string holding invalid UTF-8 is rare and goes through
// nlohmann's own writer, so its replacement characters come out the same.
#include <charconv>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "json.h"

namespace qb {
namespace {

std::string library_dump(const Json& value) {
  return value.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}

// Offset of the first byte in [p, end) that needs a look (a control
// character, a quote, a backslash or a byte outside ASCII), or end - p.
std::size_t plain_prefix(const unsigned char* p, const unsigned char* end) {
  const unsigned char* q = p;
#ifdef __SSE2__
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i space = _mm_set1_epi8(0x20);
  while (end - q >= 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    // Bytes at or above 0x80 are negative as signed bytes, so "less than a
    // space" catches them together with the control characters.
    const __m128i look = _mm_or_si128(_mm_cmplt_epi8(chunk, space),
                                      _mm_or_si128(_mm_cmpeq_epi8(chunk, quote), _mm_cmpeq_epi8(chunk, backslash)));
    const int mask = _mm_movemask_epi8(look);
    if (mask != 0) return static_cast<std::size_t>(q - p) + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    q += 16;
  }
#endif
  while (q < end && *q >= 0x20 && *q < 0x80 && *q != '"' && *q != '\\') ++q;
  return static_cast<std::size_t>(q - p);
}

// Length of the well-formed UTF-8 sequence starting at `p` (a byte >= 0x80),
// or 0 when it is not one: overlong forms, surrogates and code points past
// U+10FFFF are refused as nlohmann's decoder refuses them.
std::size_t utf8_length(const unsigned char* p, const unsigned char* end) {
  const auto cont = [&](std::size_t i, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
    return p + i < end && p[i] >= lo && p[i] <= hi;
  };
  const unsigned char b = p[0];
  if (b >= 0xC2 && b <= 0xDF) return cont(1) ? 2 : 0;
  if (b == 0xE0) return cont(1, 0xA0) && cont(2) ? 3 : 0;
  if (b == 0xED) return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
  if (b >= 0xE1 && b <= 0xEF) return cont(1) && cont(2) ? 3 : 0;
  if (b == 0xF0) return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
  if (b >= 0xF1 && b <= 0xF3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
  if (b == 0xF4) return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
  return 0;
}

// Appends the quoted string; false (with `out` unchanged) when the text is
// not valid UTF-8.
bool append_string(std::string& out, const std::string& text) {
  const std::size_t mark = out.size();
  // Room for the text and a few escapes, so a long text grows the reply once.
  if (text.size() > 4096) out.reserve(mark + text.size() + text.size() / 8 + 2);
  out.push_back('"');
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  const auto* run = p;
  while (p < end) {
    p += plain_prefix(p, end);
    if (p == end) break;
    const unsigned char c = *p;
    if (c >= 0x80) {
      const std::size_t n = utf8_length(p, end);
      if (n == 0) {
        out.resize(mark);
        return false;
      }
      p += n;
      continue;
    }
    out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
    switch (c) {
      case '\b': out.append("\\b", 2); break;
      case '\t': out.append("\\t", 2); break;
      case '\n': out.append("\\n", 2); break;
      case '\f': out.append("\\f", 2); break;
      case '\r': out.append("\\r", 2); break;
      case '"': out.append("\\\"", 2); break;
      case '\\': out.append("\\\\", 2); break;
      default: {
        static constexpr char hex[] = "0123456789abcdef";
        const char escape[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
        out.append(escape, sizeof escape);
      }
    }
    run = ++p;
  }
  out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
  out.push_back('"');
  return true;
}

void append_value(std::string& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::object: {
      out.push_back('{');
      bool first = true;
      for (const auto& [key, item] : value.items()) {
        if (!first) out.push_back(',');
        first = false;
        if (!append_string(out, key)) out += library_dump(Json(key));
        out.push_back(':');
        append_value(out, item);
      }
      out.push_back('}');
      return;
    }
    case Json::value_t::array: {
      out.push_back('[');
      bool first = true;
      for (const auto& item : value) {
        if (!first) out.push_back(',');
        first = false;
        append_value(out, item);
      }
      out.push_back(']');
      return;
    }
    case Json::value_t::string: {
      const auto& text = value.get_ref<const std::string&>();
      if (!append_string(out, text)) out += library_dump(value);
      return;
    }
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: {
      char digits[24];
      const auto result = value.is_number_unsigned()
                              ? std::to_chars(digits, digits + sizeof digits, value.get<std::uint64_t>())
                              : std::to_chars(digits, digits + sizeof digits, value.get<std::int64_t>());
      out.append(digits, result.ptr);
      return;
    }
    case Json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; return;
    case Json::value_t::null: out += "null"; return;
    default: out += library_dump(value); return;  // floats, binary, discarded
  }
}

}  // namespace

std::string dump_json(const Json& value) {
  std::string out;
  append_value(out, value);
  return out;
}

}  // namespace qb
