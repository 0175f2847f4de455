/*
 * Moves a file without replacing another, trying a no-replace rename first, then a link followed
 * by an unlink, then an existence check and a plain rename. Each fallback runs only when the step
 * before it proves unavailable. The hook, the first move and the link go through RenameOps, while
 * the unlinks, the check and the plain rename call the system directly. rename_file_core uses the
 * same path to reach a temporary name and leaves any further move to its caller.
 */
#include "files/rename.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "files/paths.h"

namespace qb {
namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

std::error_code system_move_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  return last_error();
}

std::error_code system_link(const std::filesystem::path& existing, const std::filesystem::path& link) {
  return ::link(existing.c_str(), link.c_str()) == 0 ? std::error_code() : last_error();
}

// EINVAL is what a file system without RENAME_NOREPLACE answers; ENOSYS an
// old kernel.
bool unsupported(std::error_code error) {
  return error == std::errc::invalid_argument || error == std::errc::function_not_supported ||
         error == std::errc::not_supported;
}

std::atomic<std::uint64_t> rename_counter{0};

}  // namespace

const RenameOps& system_rename_ops() {
  static const RenameOps ops{[](const std::filesystem::path&, const std::filesystem::path&) {},
                             system_move_no_replace, system_link};
  return ops;
}

Result<void> rename_with_checks(const std::filesystem::path& from, const std::filesystem::path& to,
                                const RenameOps& ops) {
  if (ops.hook) ops.hook(from, to);
  const std::error_code moved = ops.move_no_replace(from, to);
  if (!moved) return {};
  // Only a missing feature leads to the fallback; EEXIST, for example, ends here as FileExists.
  if (!unsupported(moved)) return io_error_code(moved);

  // Link and remove: the link fails rather than replace a file at `to`.
  const std::error_code linked = ops.link(from, to);
  if (!linked) {
    // Both names now lead to the same file. If the old one cannot be removed, the new one is
    // dropped, so the file stays where it was.
    if (::unlink(from.c_str()) != 0) {
      ::unlink(to.c_str());
      return FileError::CannotWrite;
    }
    return {};
  }
  if (linked == std::errc::no_such_file_or_directory || linked == std::errc::file_exists) return io_error_code(linked);
  // No hard links on this file system: a plain rename, once nothing is there.
  if (exists_no_follow(to)) return FileError::FileExists;
  if (::rename(from.c_str(), to.c_str()) != 0) return io_error_code(last_error());
  return {};
}

std::filesystem::path temp_rename_path(const std::filesystem::path& folder, const std::filesystem::path& name) {
  // fetch_add hands each caller a different number, even across threads: for a.txt and pid 12, the
  // first name is .a.txt.12-0.quillbay-rename.
  const std::uint64_t n = rename_counter.fetch_add(1);
  return folder / ("." + name.native() + "." + std::to_string(::getpid()) + "-" + std::to_string(n) +
                   ".quillbay-rename");
}

Result<std::filesystem::path> rename_file_core(const std::filesystem::path& folder, const std::filesystem::path& name,
                                               const std::filesystem::path& from, const RenameOps& ops) {
  for (int i = 0; i < 3; ++i) {
    std::filesystem::path temp = temp_rename_path(folder, name);
    Result<void> result = rename_with_checks(from, temp, ops);
    if (result) return temp;
    // Only a taken temporary name is worth another try, since the next round draws a new number;
    // other errors go straight back.
    if (result.error() != FileError::FileExists) return result.error();
  }
  return FileError::CannotWrite;
}

}  // namespace qb
