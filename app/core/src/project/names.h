#pragma once
// Cleaning and checking the names a learner types, so that every name that
// reaches the disk is safe on Windows, macOS and Linux alike, and web files
// get plain web-style names.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qb {

// Folder names and web stems are cut to this many characters.
inline constexpr std::size_t kNameCut = 60;
// Names of this many UTF-8 bytes or more are refused.
inline constexpr std::size_t kNameTooLong = 256;
inline constexpr std::string_view kReservedSuffix = "-project";

struct NameProblem {
  std::string code;                     // empty, bad_char, dots, space_edge, too_long, reserved
  std::optional<std::string> character;  // only for bad_char
};

struct NameCheck {
  std::optional<std::string> name;  // the accepted name; none when there is a problem
  std::optional<NameProblem> problem;
};

// The first `count` characters (Unicode scalar values) of a text.
std::string first_chars(std::string_view text, std::size_t count);

// CON, PRN, AUX, NUL, COM0-9 and LPT0-9 before the first dot, any case.
bool is_reserved_device_name(std::string_view name);

// A project folder's name from what the learner typed; may come out empty.
std::string clean_folder_name(std::string_view raw);

// A lower-case web-style stem: spaces become `-`, a few accented letters
// lose their accents, anything else outside [a-z0-9._-] is dropped.
std::string clean_web_stem(std::string_view raw);

// The web stem with one web ending (html, htm, css) taken off, cut to 60.
std::string clean_file_name(std::string_view raw);

// Whether `new_name` may be a file's name; `old_name` is its present name
// (empty for a new file), which it may always keep.
NameCheck check_name(std::string_view old_name, std::string_view new_name);

// NFC composition, and the key two names clash by: NFC then full lower case.
std::string nfc(std::string_view text);
std::string name_key(std::string_view name);

// Whether `file` is free among the project's tab names and the entries of
// its folder; `except` is the present name of a file being renamed.
bool name_is_free(std::span<const std::string> tabs, const std::optional<std::string>& folder, std::string_view file,
                  const std::optional<std::string>& except);

}  // namespace qb
