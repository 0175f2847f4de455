#include "files/safe_write.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "files/fingerprint.h"
#include "files/leftovers.h"
#include "files/paths.h"
#include "files/plain_read.h"

namespace qb {
namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

int system_create_new(const std::filesystem::path& path, mode_t mode, std::error_code& error) {
  // O_EXCL also refuses a link planted at the temporary name.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
  error = fd < 0 ? last_error() : std::error_code();
  return fd;
}

std::error_code system_write_all(int fd, ByteView bytes) {
  const std::uint8_t* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return {};
}

std::error_code system_flush(int fd) { return ::fsync(fd) == 0 ? std::error_code() : last_error(); }

std::error_code system_close(int fd) { return ::close(fd) == 0 ? std::error_code() : last_error(); }

std::error_code system_link(const std::filesystem::path& existing, const std::filesystem::path& link) {
  return ::link(existing.c_str(), link.c_str()) == 0 ? std::error_code() : last_error();
}

std::error_code system_rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? std::error_code() : last_error();
}

std::error_code system_sync_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return last_error();
  std::error_code error;
  if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP) error = last_error();  // some file systems cannot
  ::close(fd);
  return error;
}

void system_sleep(std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }

std::error_code system_exchange(const std::filesystem::path& a, const std::filesystem::path& b) {
  const long done = ::syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
  return done == 0 ? std::error_code() : last_error();
}

void remove_quietly(const std::filesystem::path& path) { ::unlink(path.c_str()); }

struct Target {
  bool exists = false;
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
};

Target look_at_target(const std::filesystem::path& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return {};
  return {true, static_cast<mode_t>(info.st_mode & 07777), info.st_uid, info.st_gid};
}

bool holds(const std::filesystem::path& path, const OnDisk& expected) {
  auto bytes = read_plain_file(path, expected.size);
  return bytes && bytes->size() == expected.size && file_fingerprint(*bytes) == expected.hash;
}

// The file system has no swap of two names, or the target is gone.
bool cannot_exchange(std::error_code error) {
  return error == std::errc::invalid_argument || error == std::errc::function_not_supported ||
         error == std::errc::operation_not_supported || error == std::errc::no_such_file_or_directory;
}

bool holds_bytes(const std::filesystem::path& path, ByteView bytes) {
  auto now = read_plain_file(path, bytes.size());
  return now && as_bytes(*now).size() == bytes.size() && std::equal(bytes.begin(), bytes.end(), as_bytes(*now).begin());
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The file swapped out under the temporary name is an outside save: it goes
// back in its place. What comes out then is this write's file, unless a
// second outside save landed on it meanwhile; that one is newer and keeps the
// place. Whenever a step fails, the outside bytes stay under the temporary
// name rather than be thrown away.
Result<void> put_back(const std::filesystem::path& path, const std::filesystem::path& folder,
                      const std::filesystem::path& temp, ByteView written, const WriteOps& ops) {
  struct stat outside{};
  if (::lstat(temp.c_str(), &outside) != 0 || ops.exchange(temp, path)) return FileError::ChangedOnDisk;
  if (!holds_bytes(temp, written)) {
    struct stat back{};
    if (ops.exchange(temp, path) || ::lstat(temp.c_str(), &back) != 0 || !same_file(back, outside))
      return FileError::ChangedOnDisk;
  }
  remove_quietly(temp);
  (void)ops.sync_folder(folder);
  return FileError::ChangedOnDisk;
}

// Swaps the new file in for one that must still be what the caller read. The
// old file is looked at once it is out of the way, so an outside save that
// came in while the new file was written and flushed is found, and goes back
// in its place. Where names cannot be swapped, the file is looked at just
// before the rename instead.
Result<void> replace_expected(const std::filesystem::path& path, const std::filesystem::path& folder,
                              const std::filesystem::path& temp, ByteView written, const OnDisk& expected,
                              const WriteOps& ops) {
  const std::error_code swapped = ops.exchange(temp, path);
  if (!swapped) {
    // Looked at after the folder is flushed: an editor that opened the old
    // file just before the swap has cut it short by then.
    const bool flushed = !ops.sync_folder(folder);
    if (!holds(temp, expected)) return put_back(path, folder, temp, written, ops);
    remove_quietly(temp);
    if (!flushed) return FileError::CannotWrite;
    return {};
  }
  if (!cannot_exchange(swapped)) return FileError::CannotWrite;
  if (!holds(path, expected)) {
    remove_quietly(temp);
    return FileError::ChangedOnDisk;
  }
  if (ops.rename(temp, path)) return FileError::CannotWrite;
  if (ops.sync_folder(folder)) return FileError::CannotWrite;
  return {};
}

Result<void> attempt(const std::filesystem::path& path, const std::filesystem::path& folder,
                     const std::filesystem::path& temp, ByteView bytes, MustNotExist must_not_exist,
                     const OnDisk* expected, const WriteOps& ops) {
  remove_quietly(temp);
  const Target target = must_not_exist == MustNotExist::Yes ? Target{} : look_at_target(path);

  // Until its mode is set the new file is private, so a file kept from others
  // never shows its new content to them.
  std::error_code error;
  const int fd = ops.create_new(temp, target.exists ? 0600 : 0666, error);
  if (fd < 0 || error) return FileError::CannotWrite;
  if (ops.write_all(fd, bytes)) {
    ops.close(fd);
    return FileError::CannotWrite;
  }
  if (target.exists) {
    // The saved file keeps its mode, and its owner where we may set it.
    [[maybe_unused]] int ignored = ::fchown(fd, target.owner, target.group);
    ::fchmod(fd, target.mode);
  }
  // Flushed before it takes the target's place, so a crash leaves the old
  // file or the whole new one, never half of it.
  if (ops.flush(fd)) {
    ops.close(fd);
    return FileError::CannotWrite;
  }
  if (ops.close(fd)) return FileError::CannotWrite;

  if (must_not_exist == MustNotExist::Yes) {
    // A hard link never replaces anything, so a file that appeared meanwhile
    // is kept.
    const std::error_code link_error = ops.link(temp, path);
    if (!link_error) {
      remove_quietly(temp);
      if (ops.sync_folder(folder)) {
        // Not known to be on disk: take back the file this write made.
        remove_quietly(path);
        return FileError::CannotWrite;
      }
      return {};
    }
    if (link_error == std::errc::file_exists) return FileError::FileExists;
    if (exists_no_follow(path)) return FileError::FileExists;
  }
  if (expected) return replace_expected(path, folder, temp, bytes, *expected, ops);
  if (ops.rename(temp, path)) return FileError::CannotWrite;
  // The rename itself lives in the folder: flush it too, so a save reported
  // as done survives a crash.
  if (ops.sync_folder(folder)) return FileError::CannotWrite;
  return {};
}

constexpr int kRetries = 8;
constexpr std::chrono::milliseconds kRetryStep{40};

}  // namespace

const WriteOps& system_write_ops() {
  static const WriteOps ops{system_create_new, system_write_all,   system_flush, system_close,   system_link,
                            system_rename,     system_sync_folder, system_sleep, system_exchange};
  return ops;
}

std::filesystem::path temp_path_for(const std::filesystem::path& target) {
  std::filesystem::path temp = target;
  temp.replace_filename("." + target.filename().native() + ".quillbay-tmp");
  return temp;
}

Result<void> safe_write(const std::filesystem::path& path, ByteView bytes, MustNotExist must_not_exist) {
  return safe_write(path, bytes, must_not_exist, system_write_ops());
}

namespace {

Result<void> write_through_temp(const std::filesystem::path& path, ByteView bytes, MustNotExist must_not_exist,
                                const OnDisk* expected, const WriteOps& ops) {
  // The system calls would cut the path at a NUL and write some other file.
  if (path.native().find('\0') != std::string::npos) return FileError::CannotWrite;
  const std::filesystem::path name = path.filename();
  if (name.empty() || name == "." || name == "..") return FileError::CannotWrite;
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  if (!is_folder(folder)) return FileError::FolderGone;
  if (must_not_exist == MustNotExist::Yes && exists_no_follow(path)) return FileError::FileExists;

  const std::filesystem::path temp = temp_path_for(path);
  // Clearing the folder's leftovers passes over this name while it is ours.
  const TempClaim claim(temp);
  for (int i = 0;; ++i) {
    Result<void> result = attempt(path, folder, temp, bytes, must_not_exist, expected, ops);
    if (result) return result;
    // The temporary name may hold an outside save that could not be put back.
    if (result.error() == FileError::ChangedOnDisk) return result;
    remove_quietly(temp);
    if (result.error() != FileError::CannotWrite) return result;
    // A file held open elsewhere (a virus scanner, a backup) is often free
    // again a moment later.
    if (i >= kRetries || !is_folder(folder)) break;
    ops.sleep(kRetryStep * (i + 1));
  }
  return is_folder(folder) ? FileError::CannotWrite : FileError::FolderGone;
}

}  // namespace

Result<void> safe_write(const std::filesystem::path& path, ByteView bytes, MustNotExist must_not_exist,
                        const WriteOps& ops) {
  return write_through_temp(path, bytes, must_not_exist, nullptr, ops);
}

Result<void> safe_replace(const std::filesystem::path& path, ByteView bytes, const OnDisk& expected,
                          const WriteOps& ops) {
  return write_through_temp(path, bytes, MustNotExist::No, &expected, ops);
}

}  // namespace qb
