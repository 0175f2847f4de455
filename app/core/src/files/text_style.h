#pragma once
// How a text file was stored, guessed from its decoded text, so that saving
// writes it back the same way.
#include <cstdint>
#include <string_view>

#include "files/text_codec.h"

namespace qb {

struct Indent {
  bool tabs = false;
  std::uint8_t width = 4;  // 2 to 8

  bool operator==(const Indent&) const = default;
};

// Seven bytes in memory: bom, mixedEol, finalNewline, tabs, width, encoding, eol.
struct FileStyle {
  bool bom = false;
  bool mixed_eol = false;
  bool final_newline = false;
  Indent indent;
  TextEncoding encoding = TextEncoding::Utf8;
  LineEnding eol = LineEnding::Lf;

  bool operator==(const FileStyle&) const = default;
};

// Whether the file's name has a teaching kind; it only changes the default
// indentation width (2 for web files, 4 otherwise).
enum class IsWeb { No, Yes };

FileStyle guess_style(std::string_view text, bool bom, TextEncoding encoding, IsWeb is_web);

}  // namespace qb
