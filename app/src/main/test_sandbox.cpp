#include "test_sandbox.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

#include "files/leftovers.h"
#include "files/paths.h"
#include "files/utf8.h"
#include "folders.h"

namespace qb {
namespace {

namespace fs = std::filesystem;

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~Fd() { reset(); }

  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
};

// "a/b/" and "a/b//" name a/b.
fs::path without_trailing_slash(fs::path path) {
  while (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
  return path;
}

std::vector<std::string> components(const fs::path& path) {
  std::vector<std::string> parts;
  for (const auto& part : path.relative_path())
    if (!part.empty() && part != ".") parts.push_back(part.native());
  return parts;
}

bool starts_with_folder(const fs::path& path, const fs::path& folder) {
  if (path.is_absolute() != folder.is_absolute()) return false;
  const auto inner = components(path);
  const auto outer = components(folder);
  return inner.size() >= outer.size() && std::equal(outer.begin(), outer.end(), inner.begin());
}

// The canonical form of the nearest existing ancestor (the path itself when
// it exists) and the components below it that do not exist yet, top down.
struct Located {
  fs::path existing;
  std::vector<std::string> missing;
};

std::optional<Located> locate_inside(std::string_view text, const fs::path& temp) {
  if (text.empty() || has_nul(text)) return std::nullopt;
  fs::path path{std::string(text)};
  for (const auto& part : path)
    if (part == "..") return std::nullopt;
  path = without_trailing_slash(std::move(path));
  std::vector<std::string> missing;
  for (;;) {
    if (auto canonical = canonical_path(path)) {
      if (!starts_with_folder(*canonical, temp)) return std::nullopt;
      std::reverse(missing.begin(), missing.end());
      return Located{std::move(*canonical), std::move(missing)};
    }
    fs::path parent = path.parent_path();
    if (parent.empty() || parent == path) return std::nullopt;
    if (path.filename() != ".") missing.push_back(path.filename().native());
    path = without_trailing_slash(std::move(parent));
  }
}

// Opens a canonical folder by walking down from the root without following
// any link: should a component have been swapped for a link since the path
// was resolved, the walk fails instead of leaving the checked place.
Fd open_folder_walk(const fs::path& canonical) {
  if (!canonical.is_absolute()) return {};
  Fd fd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  for (const auto& part : components(canonical)) {
    if (!fd) return {};
    fd = Fd(::openat(fd.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  }
  return fd;
}

// A folder opened by that walk and one name in it.
struct Target {
  Fd folder;
  std::string leaf;
};

// Where a file command reads or writes: an existing path is taken through
// its links (the check approved where they lead); a missing one needs an
// existing folder right above it.
std::optional<Target> file_target(std::string_view text, const fs::path& temp) {
  auto located = locate_inside(text, temp);
  if (!located) return std::nullopt;
  fs::path folder;
  std::string leaf;
  if (located->missing.empty()) {
    folder = located->existing.parent_path();
    leaf = located->existing.filename().native();
  } else if (located->missing.size() == 1) {
    folder = located->existing;
    leaf = located->missing.front();
  } else {
    return std::nullopt;
  }
  if (leaf.empty()) return std::nullopt;
  Fd fd = open_folder_walk(folder);
  if (!fd) return std::nullopt;
  return Target{std::move(fd), std::move(leaf)};
}

// The entry a path names in its own folder, for commands that move or
// remove the entry itself rather than what a link leads to.
std::optional<Target> entry_target(std::string_view text, const fs::path& temp) {
  if (!is_inside_temp_dir(text, temp)) return std::nullopt;
  fs::path path = without_trailing_slash(fs::path{std::string(text)});
  std::string leaf = path.filename().native();
  if (leaf.empty() || leaf == ".") return std::nullopt;
  auto parent = locate_inside(path.parent_path().native(), temp);
  if (!parent || !parent->missing.empty()) return std::nullopt;
  Fd fd = open_folder_walk(parent->existing);
  if (!fd) return std::nullopt;
  return Target{std::move(fd), std::move(leaf)};
}

bool write_all(int fd, ByteView bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return true;
}

bool is_regular(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

// The final name is never followed, and O_NONBLOCK makes a FIFO in the way
// fail at once instead of blocking the worker; only a regular file is
// emptied and written.
Fd open_for_writing(const Target& target) {
  Fd fd(::openat(target.folder.get(), target.leaf.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                 0644));
  if (!fd || !is_regular(fd.get()) || ::ftruncate(fd.get(), 0) != 0) return {};
  return fd;
}

bool close_ok(Fd fd) { return ::close(fd.release()) == 0; }

// Makes the missing folders below the nearest existing one, each opened
// without following links; answers the innermost folder.
Fd make_folders(std::string_view text, const fs::path& temp) {
  auto located = locate_inside(text, temp);
  if (!located) return {};
  Fd fd = open_folder_walk(located->existing);
  for (const auto& part : located->missing) {
    if (!fd) return {};
    if (::mkdirat(fd.get(), part.c_str(), 0777) != 0 && errno != EEXIST) return {};
    fd = Fd(::openat(fd.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  }
  return fd;
}

// Names of a folder's entries, without "." and "..".
std::optional<std::vector<std::string>> entry_names(Fd folder) {
  DIR* stream = ::fdopendir(folder.get());
  if (!stream) return std::nullopt;
  folder.release();
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(stream)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(stream);
  return names;
}

}  // namespace

fs::path reported_temp_dir() { return temp_dir(); }

fs::path canonical_temp_dir() {
  const fs::path reported = reported_temp_dir();
  auto canonical = canonical_path(reported);
  return canonical ? *canonical : reported;
}

bool has_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

bool is_inside_temp_dir(std::string_view path, const fs::path& temp) { return locate_inside(path, temp).has_value(); }

std::optional<fs::path> make_run_folder(std::string_view name) {
  if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) return std::nullopt;
  const fs::path temp = reported_temp_dir();
  std::error_code ignored;
  fs::create_directories(temp, ignored);
  const fs::path folder = temp / ("quillbay-" + std::to_string(::getpid()) + "-" + std::string(name));
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  // The temporary folder is shared: what is already there may be another
  // user's folder, or a link to anywhere.
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
    return std::nullopt;
  auto canonical = canonical_path(folder);
  if (!canonical) return std::nullopt;
  return *canonical;
}

bool sandbox_write_file(std::string_view path, ByteView bytes, const fs::path& temp) {
  auto target = file_target(path, temp);
  if (!target) return false;
  Fd fd = open_for_writing(*target);
  if (!fd) return false;
  const bool written = write_all(fd.get(), bytes);
  return close_ok(std::move(fd)) && written;
}

bool sandbox_write_repeated(std::string_view path, std::uint64_t size, std::uint8_t byte, const fs::path& temp) {
  if (size > kMaxTestWriteBytes) return false;
  auto target = file_target(path, temp);
  if (!target) return false;
  Fd fd = open_for_writing(*target);
  if (!fd) return false;
  const Bytes chunk(static_cast<std::size_t>(std::min<std::uint64_t>(size, 1u << 20)), byte);
  bool written = true;
  for (std::uint64_t left = size; written && left > 0;) {
    const std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk.size()));
    written = write_all(fd.get(), ByteView(chunk.data(), part));
    left -= part;
  }
  return close_ok(std::move(fd)) && written;
}

std::optional<Bytes> sandbox_read_file(std::string_view path, const fs::path& temp) {
  auto target = file_target(path, temp);
  if (!target) return std::nullopt;
  Fd fd(::openat(target->folder.get(), target->leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd || !is_regular(fd.get())) return std::nullopt;
  Bytes bytes;
  std::uint8_t buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  return bytes;
}

bool sandbox_make_folder(std::string_view path, const fs::path& temp) {
  return static_cast<bool>(make_folders(path, temp));
}

bool sandbox_move(std::string_view from, std::string_view to, const fs::path& temp) {
  auto source = entry_target(from, temp);
  auto destination = entry_target(to, temp);
  if (!source || !destination) return false;
  return ::renameat(source->folder.get(), source->leaf.c_str(), destination->folder.get(),
                    destination->leaf.c_str()) == 0;
}

bool sandbox_link(std::string_view from, std::string_view to, const fs::path& temp) {
  // The link leads to the canonical form of a path that is inside, so what
  // it names stays inside however the path was spelled.
  if (!is_inside_temp_dir(from, temp)) return false;
  auto target = canonical_path(fs::path(from));
  auto destination = entry_target(to, temp);
  if (!target || !destination) return false;
  return ::symlinkat(target->c_str(), destination->folder.get(), destination->leaf.c_str()) == 0;
}

std::vector<std::string> sandbox_list_folder(std::string_view path, const fs::path& temp) {
  auto located = locate_inside(path, temp);
  if (!located || !located->missing.empty()) return {};
  Fd walked = open_folder_walk(located->existing);
  if (!walked) return {};
  auto names = entry_names(Fd(::openat(walked.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
  if (!names) return {};
  std::vector<std::string> texts;
  texts.reserve(names->size());
  for (const auto& name : *names) texts.push_back(lossy_utf8(name));
  std::sort(texts.begin(), texts.end());  // std::string compares bytes as unsigned
  return texts;
}

bool sandbox_delete_tree(std::string_view path, const fs::path& temp) {
  if (path.find("quillbay-") == std::string_view::npos) return false;
  auto target = entry_target(path, temp);
  if (!target) return false;
  struct stat info {};
  if (::fstatat(target->folder.get(), target->leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISDIR(info.st_mode))
    return false;
  // Links are removed as entries, never followed.
  return remove_tree_at(target->folder.get(), target->leaf.c_str());
}

bool valid_tree_extension(std::string_view ext) {
  if (ext.empty() || ext.size() > 8) return false;
  return std::all_of(ext.begin(), ext.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  });
}

bool sandbox_make_tree(std::string_view path, std::uint64_t count, std::string_view ext, const fs::path& temp) {
  if (!valid_tree_extension(ext) || count > kMaxTestTreeFiles) return false;
  Fd folder = make_folders(path, temp);
  if (!folder) return false;
  char name[32];
  for (std::uint64_t i = 0; i < count; ++i) {
    std::snprintf(name, sizeof name, "e%05llu.", static_cast<unsigned long long>(i));
    const std::string file = name + std::string(ext);
    Fd fd(::openat(folder.get(), file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                   0644));
    if (!fd || !close_ok(std::move(fd))) return false;
  }
  return true;
}

}  // namespace qb
