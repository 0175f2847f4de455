#pragma once
// SipHash-1-3 and the file fingerprint built on it: a rewrite or restore goes
// ahead only while a file's size and hash still match what was seen.
#include <cstdint>
#include <string>
#include <string_view>

#include "files/bytes.h"

namespace qb {

struct SipKey {
  std::uint64_t k0 = 0;
  std::uint64_t k1 = 0;
};

// SipHash with C compression rounds per 8-byte block and D finalization
// rounds; built for <1, 3> and, to check it against the published vectors, <2, 4>.
template <int C, int D>
std::uint64_t siphash(ByteView data, SipKey key);

inline std::uint64_t siphash13(ByteView data, SipKey key = {}) { return siphash<1, 3>(data, key); }

// Exactly 16 lower-case hex digits, zero-padded.
std::string hex16(std::uint64_t value);

// The hash text of the fingerprint: SipHash-1-3 with a zero key over the bytes.
std::string file_fingerprint(ByteView bytes);
inline std::string file_fingerprint(std::string_view bytes) { return file_fingerprint(as_bytes(bytes)); }

}  // namespace qb
