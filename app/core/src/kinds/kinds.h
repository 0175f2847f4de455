#pragma once
// The fixed tables that decide how every file is treated: the two teaching
// kinds, the kind of every other file, the editor's language table, and the
// small name rules built on them. All lookups are by name only; nothing here
// touches the disk.
#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace qb {

struct FileKind {
  std::string_view id;
  std::span<const std::string_view> extensions;  // lower case, no dot
  std::string_view label;
  std::string_view blurb;
  std::string_view default_stem;
  std::string_view primary_ext;
  std::string_view icon;
  std::string_view color_token;
  std::string_view language;
  std::string_view preview_mode;  // "morph", "swap" or "none"
  std::string_view open_first;
  bool is_page;
  bool teaching;
};

struct Language {
  std::string_view id;
  std::string_view label;
  std::span<const std::string_view> extensions;  // lower case, no dot
  std::span<const std::string_view> names;       // whole file names
  std::string_view tidy;                         // "on", "off-meaning", "off-no-rules"
  std::string_view letters;
};

// The teaching kinds, in lookup order: the HTML page, then the CSS file.
extern const std::array<FileKind, 2> KINDS;
// The kind of every file that no teaching kind claims; never returned by a
// name lookup.
extern const FileKind CODE_KIND;
// The language table; the first matching row wins, the last row is `text`.
extern const std::array<Language, 26> LANGUAGES;
extern const std::array<std::string_view, 12> PICTURE_EXTENSIONS;

// The extension of the last `/`-separated component: none without a dot,
// when the only dot leads the name (.env), for `..`, for no name at all, or
// when the extension is not valid UTF-8; empty for a name ending in a dot.
std::optional<std::string_view> extension_of(std::string_view path);

// The teaching kind of a name or path, or null.
const FileKind* kind_for_name(std::string_view name);
// The same for one name of a folder listing, which holds no slash and is
// never `.` or `..`: no path to take apart, for the scans that ask it of
// every entry.
const FileKind* kind_for_entry_name(std::string_view name);

bool is_picture_name(std::string_view name);

// The Content-Type to serve a file name with.
std::string_view mime_for_name(std::string_view name);

// The language row of a file name: whole name, then extension, then `text`.
const Language& language_for_name(std::string_view name);

// ASCII-only case folding, the rule every name comparison here uses.
bool equals_ascii_nocase(std::string_view a, std::string_view b);

}  // namespace qb
