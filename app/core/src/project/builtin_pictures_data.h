#pragma once
// The pictures built into the program (ordinary JPEG images), by exact name.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace qb {

struct BuiltinPicture {
  std::string_view name;
  std::span<const unsigned char> bytes;
};

extern const std::array<BuiltinPicture, 7> BUILTIN_PICTURES;

}  // namespace qb
