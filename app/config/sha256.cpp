/*
 * Wraps GLib's checksum and Base64 calls in standard C++ types. script_hash_source chains the two:
 * it hashes the bytes, then encodes the raw digest, not its hex form.
 */
#include "sha256.h"

#include <glib.h>

namespace qb {

std::array<std::uint8_t, 32> sha256(std::string_view bytes) {
  std::array<std::uint8_t, 32> digest{};
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  // GLib takes the length as a signed size: a very large input goes in pieces.
  constexpr std::size_t kPiece = 1u << 30;
  // substr shortens the last piece. Empty input skips the loop and still yields the digest of zero
  // bytes.
  for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
    const std::string_view piece = bytes.substr(at, kPiece);
    g_checksum_update(checksum, reinterpret_cast<const guchar*>(piece.data()), static_cast<gssize>(piece.size()));
  }
  // On entry length must hold the buffer's size; GLib overwrites it with the bytes written.
  gsize length = digest.size();
  g_checksum_get_digest(checksum, digest.data(), &length);
  g_checksum_free(checksum);
  return digest;
}

std::string base64(std::string_view bytes) {
  // GLib allocates the text, so it is copied and then released with g_free.
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string out(encoded);
  g_free(encoded);
  return out;
}

std::string script_hash_source(std::string_view bytes) {
  const auto digest = sha256(bytes);
  // The 32 digest bytes become 44 Base64 characters, the last one "=".
  return "'sha256-" + base64(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size())) + "'";
}

}  // namespace qb
