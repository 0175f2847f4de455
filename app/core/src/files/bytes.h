#pragma once
// Raw file contents. Owned bytes are a vector; routines that only look take a
// span, and text (UTF-8 in a std::string) can be viewed as bytes without a copy.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace qb {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

inline ByteView as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

inline std::string_view as_chars(ByteView bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace qb
