#pragma once
// SHA-256 and standard Base64 (GLib's), for the script hashes of the page policy.
// Used by the build's table generator and by the tests that check the list.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qb {

std::array<std::uint8_t, 32> sha256(std::string_view bytes);

// The alphabet with "+" and "/", "=" filling the last group.
std::string base64(std::string_view bytes);

// "'sha256-" + Base64 of the digest + "'": the policy's source form.
std::string script_hash_source(std::string_view bytes);

}  // namespace qb
