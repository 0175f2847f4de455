#pragma once
// The records a reference search passes along: a candidate found in a text,
// the file looked for, and a place that names it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

enum class ScanMode : std::uint8_t { Html, Css, Scss, Less, Script, Svg, Markdown };

// A style-sheet import may leave out its extension (and, in SCSS, the `_` of
// a partial).
enum class StyleImport : std::uint8_t { None, Scss, Less };

// One candidate text of a scanned text, before it is resolved.
struct RawReference {
  // The characters that would end or break the candidate here if written raw
  // in a new name; the new text escapes them.
  std::string stop_chars;
  std::size_t from = 0;  // byte offsets of the candidate, inside any quotes
  std::size_t to = 0;
  bool module_specifier = false;  // counts only when it starts with ./ ../ or /
  StyleImport style_import = StyleImport::None;
};

// The file looked for, relative to the project root. Names compare byte for
// byte after percent-decoding: two names that differ in case or Unicode form
// are two files here, as they are to the preview and to browsers.
struct ReferenceTarget {
  std::vector<std::string> folder;
  std::string file;
  std::string new_name;
};

// One place that names the target.
struct ReferenceSpan {
  std::uint64_t line = 0;  // from 1
  std::uint64_t from = 0;  // UTF-16 units or bytes, as the scan was asked
  std::uint64_t to = 0;
  std::string old_text;
  std::string new_text;
  std::string line_text;
  std::uint64_t line_from = 0;  // UTF-16 units within line_text
  std::uint64_t line_to = 0;
};

}  // namespace qb
