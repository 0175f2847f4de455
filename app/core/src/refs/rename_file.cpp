/*
 * Renames a file within its folder after checking both paths. The checks run from the open roots
 * through the file's type and the two names to the canonical folders, and nothing on disk is
 * changed before they have passed. A plain rename is then one step, while a change of letter case
 * takes two steps through a temporary name, with a way back if the second fails.
 */
#include "refs/rename_file.h"

#include <cerrno>
#include <sys/stat.h>

#include "files/paths.h"
#include "files/text_codec.h"

namespace qb {
namespace {

namespace fs = std::filesystem;

bool plain_name(const fs::path& name) {
  const std::string& text = name.native();
  return !text.empty() && text != "." && text != ".." && is_valid_utf8(text);
}

fs::path parent_or_here(const fs::path& path) {
  const fs::path parent = path.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

// One file under two spellings (a case-blind file system), not two files.
bool same_file(const fs::path& a, const fs::path& b) {
  // lstat looks at the entries themselves and not at link targets; if either is missing the answer
  // is false.
  struct stat sa, sb;
  return ::lstat(a.c_str(), &sa) == 0 && ::lstat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

Result<fs::path> rename_in_folder(const std::string& from_text, const std::string& to_text, const InsideRoots& inside,
                                  const RenameOps& ops) {
  if (from_text.find('\0') != std::string::npos || to_text.find('\0') != std::string::npos)
    return FileError::CannotWrite;
  const fs::path from(from_text), to(to_text);

  if (!inside(from_text)) {
    // A file that vanished from an open project is not_found below; anything
    // else outside the open folders is refused.
    struct stat info;
    // A file that still exists is refused. A missing one passes only if its folder is inside the
    // roots, and the lstat below then reports it as NotFound.
    if (::lstat(from.c_str(), &info) == 0) return FileError::CannotWrite;
    if (!from.has_parent_path() || !inside(from.parent_path().native())) return FileError::CannotWrite;
  }

  struct stat info;
  if (::lstat(from.c_str(), &info) != 0) return errno == ENOENT ? FileError::NotFound : FileError::CannotWrite;
  if (S_ISDIR(info.st_mode) || S_ISLNK(info.st_mode)) return FileError::CannotWrite;

  const fs::path old_name = from.filename(), new_name = to.filename();
  if (!plain_name(old_name) || !plain_name(new_name)) return FileError::CannotWrite;

  auto folder = canonical_path(parent_or_here(from));
  if (!folder) return FileError::NotFound;
  auto to_folder = canonical_path(parent_or_here(to));
  // Both folders are compared in canonical form, so another spelling of the same folder is
  // accepted but the file cannot move elsewhere.
  if (!to_folder || !paths_equal(*folder, *to_folder)) return FileError::CannotWrite;

  const fs::path old_path = *folder / old_name, new_path = *folder / new_name;
  if (old_name.native() == new_name.native()) return new_path;

  if (same_name_ignoring_case(old_name.native(), new_name.native())) {
    // Where case is ignored, the new spelling finds the file itself, which is no conflict; where
    // case counts, it can be a second file.
    if (exists_no_follow(new_path) && !same_file(old_path, new_path)) return FileError::FileExists;
    auto temp = rename_file_core(*folder, old_name, old_path, ops);
    if (!temp) return temp.error();
    Result<void> moved = rename_with_checks(*temp, new_path, ops);
    if (moved) return new_path;
    // The file keeps its old name whenever the way back works.
    if (!rename_with_checks(*temp, old_path, ops)) return FileError::CannotWrite;
    // The file is back under its old name, so the caller gets the error of the failed second step.
    return moved.error();
  }

  if (exists_no_follow(new_path)) return FileError::FileExists;
  Result<void> moved = rename_with_checks(old_path, new_path, ops);
  if (!moved) return moved.error();
  return new_path;
}

}  // namespace qb
