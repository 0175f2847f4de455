#include "project/save_copy.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "files/leftovers.h"
#include "files/paths.h"
#include "files/rename.h"
#include "project/names.h"

namespace qb {
namespace {

namespace fs = std::filesystem;

struct Fd {
  int fd = -1;
  explicit Fd(int value) : fd(value) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

std::string join_relative(const std::string& folder, std::string_view name) {
  return folder.empty() ? std::string(name) : folder + "/" + std::string(name);
}

struct Entry {
  std::string name;
  struct stat info;
};

// One folder's entries, sorted by their raw name bytes; nothing when the
// listing or one of its entries cannot be read.
std::optional<std::vector<Entry>> list_sorted(const fs::path& folder) {
  const int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir_fd < 0) return std::nullopt;
  DIR* dir = ::fdopendir(dir_fd);
  if (!dir) {
    ::close(dir_fd);
    return std::nullopt;
  }
  std::vector<Entry> entries;
  bool failed = false;
  while (true) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (!entry) {
      failed = errno != 0;
      break;
    }
    const std::string_view name = entry->d_name;
    // Dot-named entries are never copied, so they need no metadata at all.
    if (name.starts_with('.')) continue;
    Entry item{std::string(name), {}};
    if (::fstatat(dir_fd, entry->d_name, &item.info, AT_SYMLINK_NOFOLLOW) != 0) {
      failed = true;
      break;
    }
    entries.push_back(std::move(item));
  }
  ::closedir(dir);
  if (failed) return std::nullopt;
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return entries;
}

// Whether `inner` is `outer` or lies inside it, component by component.
bool is_within(const fs::path& inner, const fs::path& outer) {
  auto a = outer.begin(), b = inner.begin();
  for (; a != outer.end(); ++a, ++b) {
    if (a->empty()) continue;  // the trailing empty component of "dir/"
    if (b == inner.end() || *a != *b) return false;
  }
  return true;
}

// Copies the data of one regular file, keeping holes, so a sparse file stays
// sparse; the target is replaced when it exists.
bool copy_one_file(const fs::path& from, const fs::path& to) {
  // O_NONBLOCK: should a FIFO have taken the file's place since the walk,
  // opening it must not wait for a writer.
  Fd in(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (in.fd < 0) return false;
  struct stat info;
  if (::fstat(in.fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  const mode_t mode = info.st_mode & 07777;
  Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode | S_IWUSR));
  if (out.fd < 0) return false;

  const off_t size = info.st_size;
  off_t data = 0;
  off_t written_end = 0;
  while (data < size) {
    data = ::lseek(in.fd, data, SEEK_DATA);
    if (data < 0) {
      if (errno == ENXIO) break;  // only a hole is left
      return false;
    }
    off_t hole = ::lseek(in.fd, data, SEEK_HOLE);
    if (hole < 0) return false;
    off_t at_in = data, at_out = data;
    while (at_in < hole) {
      const ssize_t n = ::copy_file_range(in.fd, &at_in, out.fd, &at_out, static_cast<size_t>(hole - at_in), 0);
      if (n > 0) continue;
      if (n == 0) break;  // the file shrank meanwhile
      if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return false;
      // File systems that cannot copy in the kernel take the plain road.
      char buffer[1 << 16];
      const ssize_t got = ::pread(in.fd, buffer, std::min<off_t>(sizeof buffer, hole - at_in), at_in);
      if (got < 0) return false;
      if (got == 0) break;
      for (ssize_t done = 0; done < got;) {
        const ssize_t put = ::pwrite(out.fd, buffer + done, static_cast<size_t>(got - done), at_out + done);
        if (put < 0) return false;
        done += put;
      }
      at_in += got;
      at_out += got;
    }
    written_end = at_out;
    data = hole;
  }
  // A hole at the end has no data to write; the size makes it.
  if (written_end != size && ::ftruncate(out.fd, size) != 0) return false;
  // The attributes are the mode bits, and the owner where we may set it.
  // The owner first: changing it may clear mode bits that fchmod then sets.
  static const uid_t own_uid = ::geteuid();
  static const gid_t own_gid = ::getegid();
  if (info.st_uid != own_uid || info.st_gid != own_gid) (void)::fchown(out.fd, info.st_uid, info.st_gid);
  if (::fchmod(out.fd, mode) != 0) return false;
  return ::close(std::exchange(out.fd, -1)) == 0;
}

// Gives the finished copy its name, never replacing what appeared there
// meanwhile (a plain rename would replace an empty folder).
Result<void> take_name(const fs::path& building, const fs::path& target) {
  const std::error_code moved = system_rename_ops().move_no_replace(building, target);
  if (!moved) return {};
  if (moved == std::errc::file_exists || moved == std::errc::directory_not_empty) return FileError::FolderExists;
  if (moved != std::errc::invalid_argument && moved != std::errc::function_not_supported) return FileError::CannotWrite;
  if (exists_no_follow(target)) return FileError::FolderExists;
  if (::rename(building.c_str(), target.c_str()) != 0) return FileError::CannotWrite;
  return {};
}

}  // namespace

Result<CopyPlan> plan_copy(const fs::path& source) {
  CopyPlan plan;
  std::uint64_t total = 0;
  std::vector<std::string> stack{std::string()};
  while (!stack.empty()) {
    const std::string relative = std::move(stack.back());
    stack.pop_back();
    const auto entries = list_sorted(relative.empty() ? source : source / relative);
    if (!entries) return FileError::CannotWrite;
    for (const Entry& entry : *entries) {
      const mode_t type = entry.info.st_mode & S_IFMT;
      if (type == S_IFDIR) {
        plan.folders.push_back(join_relative(relative, entry.name));
        stack.push_back(plan.folders.back());
      } else if (type == S_IFREG) {
        plan.files.push_back(join_relative(relative, entry.name));
        if (plan.files.size() > kCopyMaxFiles) return FileError::TooBig;
        total += static_cast<std::uint64_t>(entry.info.st_size);
        if (total > kCopyMaxBytes) return FileError::TooBig;
      }
      // Links are neither followed nor copied; FIFOs, sockets and devices
      // are left out, since reading one could block the copy forever.
    }
  }
  return plan;
}

Result<void> copy_tree(const fs::path& source, const fs::path& target, const CopyPlan& plan, UndoRecord& undo) {
  for (const std::string& folder : plan.folders) {
    const fs::path path = target / folder;
    if (::mkdir(path.c_str(), 0777) != 0) return FileError::CannotWrite;
    undo.folders.push_back(path);
  }
  for (const std::string& file : plan.files) {
    const fs::path path = target / file;
    // Recorded first, so a copy that fails halfway is removed as well.
    undo.files.push_back(path);
    if (!copy_one_file(source / file, path)) return FileError::CannotWrite;
  }
  return {};
}

Result<SavedProject> copy_project_folder(std::string_view folder, std::string_view parent, std::string_view name,
                                         std::span<const NamedFile> files, const fs::path& gallery) {
  const std::string clean = clean_folder_name(name);
  if (clean.empty() || !is_usable_parent(parent) || folder.find('\0') != std::string_view::npos)
    return FileError::CannotWrite;
  auto source = canonical_path(fs::path(folder));
  auto place = canonical_path(fs::path(parent));
  if (!source || !place) return FileError::CannotWrite;
  const fs::path target = *place / clean;
  if (exists_no_follow(target)) return FileError::FolderExists;
  // A copy inside its own source would copy itself without end.
  if (is_within(*place, *source)) return FileError::CannotWrite;

  auto plan = plan_copy(*source);
  if (!plan) return plan.error();

  // The copy is made under a hidden name and takes its own only once every
  // file is in, so a copy cut short by a crash never looks like a project
  // nor takes the name the next copy wants. Such a leftover goes now.
  remove_leftover_copies(*place);
  const fs::path building = *place / ("." + clean + std::string(kTempCopySuffix));
  const TempClaim claim(building);
  if (::mkdir(building.c_str(), 0777) != 0) return create_error_code(std::error_code(errno, std::generic_category()));
  UndoRecord undo;
  undo.folders.push_back(building);
  Result<std::vector<std::string>> written = FileError::CannotWrite;
  if (copy_tree(*source, building, *plan, undo))
    written = write_named_files(building, files, MustNotExist::No, undo, gallery);
  if (!written) {
    undo_created(undo);
    return FileError::CannotWrite;
  }
  if (auto moved = take_name(building, target); !moved) {
    undo_created(undo);
    return moved.error();
  }
  std::vector<std::string> paths;
  paths.reserve(files.size());
  for (const NamedFile& file : files) paths.push_back(slash_path_ref(target / file.name));
  return SavedProject{slash_path_ref(target), std::move(paths)};
}

}  // namespace qb
