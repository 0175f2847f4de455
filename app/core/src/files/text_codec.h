#pragma once
// Turning a text file's bytes into editor text and back: the encoding and
// byte-order mark found on reading are the ones written on saving.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "files/bytes.h"
#include "files/file_error.h"

namespace qb {

enum class TextEncoding : std::uint8_t { Utf8 = 0, Utf16Le = 1, Utf16Be = 2 };
enum class LineEnding : std::uint8_t { Lf = 0, Crlf = 1, Cr = 2 };

// "utf8", "utf16le", "utf16be" / "lf", "crlf", "cr".
std::string_view encoding_name(TextEncoding encoding);
std::string_view line_ending_name(LineEnding ending);

// The exact (case-sensitive) words; the empty word means the default (utf8,
// lf). Anything else gives nothing.
std::optional<TextEncoding> parse_encoding(std::string_view word);
std::optional<LineEnding> parse_line_ending(std::string_view word);

struct DecodedText {
  std::string text;  // UTF-8, every character after the mark, endings unchanged
  bool bom = false;
  TextEncoding encoding = TextEncoding::Utf8;
};

// NotText (a NUL byte or unit) or OtherEncoding (invalid UTF-8, odd UTF-16,
// an unpaired surrogate).
Result<DecodedText> decode_text(ByteView bytes);
// The same, reusing the buffer for a UTF-8 file so a large file is not copied.
Result<DecodedText> decode_text(std::string&& bytes);

// The text (UTF-8, line feeds as line breaks) as the file's bytes: each line
// feed becomes the wanted ending, then the encoding with its mark. UTF-16
// always gets a mark. `encoding` and `eol` are the words above; any other
// word gives CannotWrite, as does text that is not valid UTF-8.
Result<Bytes> encode_text(std::string_view text, bool bom, std::string_view encoding, std::string_view eol);
Result<Bytes> encode_text(std::string_view text, bool bom, TextEncoding encoding, LineEnding eol);

// Whether the bytes are valid UTF-8 (no overlongs, no surrogates, at most U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

}  // namespace qb
