#pragma once
// Whether a candidate names the target the way a browser or a style-sheet
// compiler would find the file, and what its last segment becomes when the
// file takes its new name.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "refs/reference.h"

namespace qb {

struct ResolvedReference {
  std::size_t from = 0;  // byte range of the last segment as written
  std::size_t to = 0;
  std::string new_text;
};

// `folder` is the referring file's folder below the project root.
std::optional<ResolvedReference> resolve_reference(std::string_view text, std::span<const std::string> folder,
                                                   const ReferenceTarget& target, const RawReference& raw);

// Every `%` and two hex digits as the byte they spell; nothing when the
// result is not valid UTF-8.
std::optional<std::string> percent_decode(std::string_view segment);

struct StyleMatch {
  std::string_view omitted_extension;  // ".scss", ".sass", ".less" or empty
  bool escaped = false;                // the segment as written holds a valid escape
  bool lower_hex = false;              // its first escape has a lower-case hex letter
  bool underscore_omitted = false;
  bool same_extension = false;  // the target and the new name end alike
};

std::optional<StyleMatch> match_style_import(std::string_view decoded, std::string_view written, StyleImport import,
                                             const ReferenceTarget& target);

std::string encode_reference_path(std::string_view new_name, const StyleMatch& match, std::string_view stop_chars);

}  // namespace qb
