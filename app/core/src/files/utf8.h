#pragma once
// Small UTF-8 helpers shared by the codecs and by everything that turns file
// names into text for the page.
#include <cstdint>
#include <string>
#include <string_view>

namespace qb {

// Appends the bytes as text, each invalid sequence becoming U+FFFD (one per
// maximal invalid subpart, as browsers decode).
void append_lossy_utf8(std::string& out, std::string_view bytes);
std::string lossy_utf8(std::string_view bytes);

// Length in bytes of the valid UTF-8 sequence at the start of `bytes`, 0 when
// it is invalid or cut short; `code_point` gets its value. Inline: decoders
// call it for every character outside ASCII.
inline std::size_t utf8_sequence(std::string_view bytes, char32_t& code_point) {
  if (bytes.empty()) return 0;
  const auto b0 = static_cast<unsigned char>(bytes[0]);
  if (b0 < 0x80) {
    code_point = b0;
    return 1;
  }
  std::size_t length;
  char32_t value;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
    value = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    value = b0 & 0x0F;
    if (b0 == 0xE0) low = 0xA0;   // no overlongs
    if (b0 == 0xED) high = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    value = b0 & 0x07;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;  // at most U+10FFFF
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    const unsigned char lo = i == 1 ? low : 0x80;
    const unsigned char hi = i == 1 ? high : 0xBF;
    if (b < lo || b > hi) return 0;
    value = (value << 6) | (b & 0x3F);
  }
  code_point = value;
  return length;
}

void append_utf8(std::string& out, char32_t code_point);

}  // namespace qb
