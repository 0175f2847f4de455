#pragma once
// The page's error log and the test runs' report files, both in the log folder.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace qb {

inline constexpr std::size_t kErrorEntryChars = 4000;      // Unicode scalar values kept per entry
inline constexpr std::uint64_t kErrorsLogLimit = 262'144;  // bytes; a longer log takes no more entries

// Makes the log folder with its parents; false when it is not there after.
bool make_log_dir(const std::filesystem::path& folder);

// The first `kErrorEntryChars` characters of the text (not bytes, not
// UTF-16 units).
std::string_view first_chars(std::string_view text, std::size_t count);

// Appends one entry and a line feed to errors.log in the folder, unless the
// log is already over the limit. Every failure is dropped.
void append_error_entry(const std::filesystem::path& folder, std::string_view text);

// A report name is one plain file of the folder: no `/`, `\` or NUL in it and
// no leading dot. The empty name passes and fails at the write.
bool log_name_allowed(std::string_view name);

// Writes the text whole as the named file, replacing any old content.
bool write_log_file_in(const std::filesystem::path& folder, std::string_view name, std::string_view text);

}  // namespace qb
