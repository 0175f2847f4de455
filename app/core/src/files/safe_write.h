#pragma once
// The one routine through which the learner's files and the preferences are
// written: a hidden temporary file beside the target is written, flushed and
// only then swapped in, so a failed or interrupted save never leaves half a
// file behind.
#include <chrono>
#include <filesystem>
#include <functional>
#include <sys/types.h>
#include <system_error>

#include "files/bytes.h"
#include "files/file_error.h"

namespace qb {

enum class MustNotExist { No, Yes };

// The file-system steps of a write, replaceable so tests can make any one of
// them fail. Each answers an empty error code on success.
struct WriteOps {
  // Creates the file, failing when anything is at the path; answers the descriptor.
  std::function<int(const std::filesystem::path& path, mode_t mode, std::error_code& error)> create_new;
  std::function<std::error_code(int fd, ByteView bytes)> write_all;
  std::function<std::error_code(int fd)> flush;
  std::function<std::error_code(int fd)> close;
  std::function<std::error_code(const std::filesystem::path& existing, const std::filesystem::path& link)> link;
  std::function<std::error_code(const std::filesystem::path& from, const std::filesystem::path& to)> rename;
  std::function<std::error_code(const std::filesystem::path& folder)> sync_folder;
  std::function<void(std::chrono::milliseconds pause)> sleep;
};

const WriteOps& system_write_ops();

// `.` + the target's name + `.quillbay-tmp`, in the target's folder.
std::filesystem::path temp_path_for(const std::filesystem::path& target);

// CannotWrite, FileExists (MustNotExist::Yes and something is there) or
// FolderGone (the target's folder is not a folder). A write that fails to
// replace the target leaves its old bytes in place.
Result<void> safe_write(const std::filesystem::path& path, ByteView bytes, MustNotExist must_not_exist);
Result<void> safe_write(const std::filesystem::path& path, ByteView bytes, MustNotExist must_not_exist,
                        const WriteOps& ops);

}  // namespace qb
