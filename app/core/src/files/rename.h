#pragma once
// Renames that never replace an existing file, and the detour through a
// temporary name used when only the letter case of a name changes.
#include <filesystem>
#include <functional>
#include <system_error>

#include "files/file_error.h"

namespace qb {

// The operations the careful rename uses; tests put failing ones in their place.
struct RenameOps {
  // Called before the move; does nothing in production.
  std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)> hook;
  // Moves from -> to, failing when `to` exists (EEXIST); EINVAL or ENOSYS
  // means the file system cannot do it.
  std::function<std::error_code(const std::filesystem::path& from, const std::filesystem::path& to)> move_no_replace;
  // A hard link at `link` to the file at `existing`.
  std::function<std::error_code(const std::filesystem::path& existing, const std::filesystem::path& link)> link;
};

const RenameOps& system_rename_ops();

// Nothing on success, else NotFound, FileExists or CannotWrite.
Result<void> rename_with_checks(const std::filesystem::path& from, const std::filesystem::path& to,
                                const RenameOps& ops);

// `.` + name + `.` + pid + `-` + counter + `.quillbay-rename`, in `folder`;
// the counter is process-wide, so concurrent renames never share a name.
std::filesystem::path temp_rename_path(const std::filesystem::path& folder, const std::filesystem::path& name);

// Moves the file at `from` (named `name` in `folder`) to a fresh temporary
// name and answers that path; up to three names are tried.
Result<std::filesystem::path> rename_file_core(const std::filesystem::path& folder, const std::filesystem::path& name,
                                               const std::filesystem::path& from, const RenameOps& ops);

}  // namespace qb
