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
// it is invalid or cut short; `code_point` gets its value.
std::size_t utf8_sequence(std::string_view bytes, char32_t& code_point);

void append_utf8(std::string& out, char32_t code_point);

}  // namespace qb
