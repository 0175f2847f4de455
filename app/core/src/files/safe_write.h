#pragma once
// The one routine through which the learner's files and the preferences are
// written: a hidden temporary file beside the target is written, flushed and
// only then swapped in, so a failed or interrupted save never leaves half a
// file behind.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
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
  // Swaps the two names in one step; ENOTSUP-like errors where the file
  // system cannot.
  std::function<std::error_code(const std::filesystem::path& a, const std::filesystem::path& b)> exchange;
};

// The bytes a rewrite found in a file, by size and fingerprint.
struct OnDisk {
  std::uint64_t size = 0;
  std::string hash;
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

// The same write over an existing file that must still hold `expected` when
// it is replaced: the file is looked at again in the very step that swaps the
// new one in, and a file saved from outside meanwhile is put back and kept,
// answering ChangedOnDisk. Nothing else differs from safe_write.
Result<void> safe_replace(const std::filesystem::path& path, ByteView bytes, const OnDisk& expected,
                          const WriteOps& ops);

}  // namespace qb
