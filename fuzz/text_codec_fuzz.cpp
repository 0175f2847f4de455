// Decoding any bytes never crashes, and writing a decoded file back in its
// own style gives its bytes again whenever its line endings are not mixed.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "files/text_codec.h"
#include "files/text_style.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const qb::ByteView bytes(data, size);
  qb::Result<qb::DecodedText> decoded = qb::decode_text(bytes);
  if (!decoded) return 0;
  const qb::FileStyle style = qb::guess_style(decoded->text, decoded->bom, decoded->encoding, qb::IsWeb::No);
  qb::Result<qb::Bytes> encoded = qb::encode_text(decoded->text, style.bom, style.encoding, style.eol);
  if (!encoded) std::abort();  // decoded text is always valid UTF-8
  if (!style.mixed_eol && (encoded->size() != size || !std::equal(encoded->begin(), encoded->end(), data))) std::abort();

  // The owned-buffer decoder must agree with the viewing one.
  qb::Result<qb::DecodedText> owned = qb::decode_text(std::string(reinterpret_cast<const char*>(data), size));
  if (!owned || owned->text != decoded->text || owned->bom != decoded->bom || owned->encoding != decoded->encoding)
    std::abort();
  return 0;
}
