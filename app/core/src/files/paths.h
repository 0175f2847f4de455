#pragma once
// Paths as the page sees them, path identity, and the metadata questions the
// file routines ask.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "files/file_error.h"

namespace qb {

// The path as text for the page: invalid UTF-8 becomes U+FFFD. A backslash is
// an ordinary name character here and stays as it is.
std::string slash_path(const std::filesystem::path& path);
inline std::string slash_path_ref(const std::filesystem::path& path) { return slash_path(path); }

// The last component as text (invalid UTF-8 replaced); empty when none.
std::string file_name_text(const std::filesystem::path& path);

// Comparison by components: repeated `/` and `.` components do not count, an
// absolute path never equals a relative one, components compare byte for byte.
bool paths_equal(std::string_view a, std::string_view b);
inline bool paths_equal(const std::filesystem::path& a, const std::filesystem::path& b) {
  return paths_equal(std::string_view(a.native()), std::string_view(b.native()));
}

// Every link resolved (realpath). Fails with NotFound when nothing is there,
// CannotRead for any other failure.
Result<std::filesystem::path> canonical_path(const std::filesystem::path& path);

// Both resolve and the results are equal paths.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

// The two names are equal after full Unicode lower-casing (no folding: ß stays ß).
bool same_name_ignoring_case(std::string_view a, std::string_view b);

// Milliseconds since 1970, the fraction cut off; 0 for times before 1970.
std::uint64_t modified_ms(const struct timespec& time);
// Of the file's modification time (following links); 0 when it cannot be read.
std::uint64_t modified_ms(const std::filesystem::path& path);

enum class FollowLinks { No, Yes };

enum class EntryType : std::uint8_t { Regular, Folder, Link, Other };

struct FileMeta {
  EntryType type = EntryType::Other;
  std::uint64_t size = 0;
  std::uint32_t mode = 0;  // permission bits
  std::uint64_t modified_ms = 0;
  bool read_only = false;  // the owner-write bit is clear
};

// stat or lstat of the path; nothing when the question fails. Counts nothing:
// callers that count metadata queries bump FS_STATS themselves.
std::optional<FileMeta> file_meta(const std::filesystem::path& path, FollowLinks follow);

// Anything at the path, a dangling link included.
bool exists_no_follow(const std::filesystem::path& path);

// A folder, following links.
bool is_folder(const std::filesystem::path& path);

// The bytes a URL path stands for: each `%` and two hex digits becomes its
// byte, a `%` not followed by two hex digits stays as written. Decoded once;
// the result may hold any byte, invalid UTF-8 and NUL included.
std::string percent_decode_bytes(std::string_view raw);

// FileExists when the error means the target exists, NotFound when something
// was not found, CannotWrite otherwise.
FileError io_error_code(std::error_code error);

}  // namespace qb
