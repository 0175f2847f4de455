#include "files/leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <set>
#include <tuple>
#include <vector>

namespace qb {
namespace {

namespace fs = std::filesystem;

using ClaimKey = std::tuple<dev_t, ino_t, std::string>;

// One lock over the claims and every removal of a leftover, so a write that
// claims its name after a clearing looked at it finds the name free again.
std::mutex& claims_lock() {
  static std::mutex lock;
  return lock;
}
std::multiset<ClaimKey>& claims() {
  static std::multiset<ClaimKey> held;
  return held;
}

enum class Kind { File, Folder };

// Every unclaimed entry of the form in the folder whose own type is `kind`.
void remove_leftovers(const fs::path& folder, std::string_view suffix, Kind kind) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat own{};
  DIR* dir = ::fstat(fd, &own) == 0 ? ::fdopendir(fd) : nullptr;
  if (!dir) {
    ::close(fd);
    return;
  }
  std::vector<std::string> found;
  while (const dirent* entry = ::readdir(dir))
    if (is_hidden_temp_name(entry->d_name, suffix)) found.emplace_back(entry->d_name);
  for (const std::string& name : found) {
    std::lock_guard<std::mutex> guard(claims_lock());
    if (claims().count({own.st_dev, own.st_ino, name}) != 0) continue;
    struct stat meta{};
    if (::fstatat(fd, name.c_str(), &meta, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (kind == Kind::File && S_ISREG(meta.st_mode)) ::unlinkat(fd, name.c_str(), 0);
    if (kind == Kind::Folder && S_ISDIR(meta.st_mode)) remove_tree_at(fd, name.c_str());
  }
  ::closedir(dir);
}

}  // namespace

bool is_hidden_temp_name(std::string_view name, std::string_view suffix) {
  return name.size() > suffix.size() + 1 && name.front() == '.' && name.ends_with(suffix) &&
         name.find('/') == std::string_view::npos;
}

TempClaim::TempClaim(const fs::path& temp) : name_(temp.filename().native()) {
  fs::path folder = temp.parent_path();
  if (folder.empty()) folder = ".";
  struct stat own{};
  if (::stat(folder.c_str(), &own) != 0) return;
  device_ = own.st_dev;
  inode_ = own.st_ino;
  std::lock_guard<std::mutex> guard(claims_lock());
  claims().insert({device_, inode_, name_});
  held_ = true;
}

TempClaim::~TempClaim() {
  if (!held_) return;
  std::lock_guard<std::mutex> guard(claims_lock());
  const auto it = claims().find({device_, inode_, name_});
  if (it != claims().end()) claims().erase(it);
}

void remove_leftover_temp_files(const fs::path& folder) { remove_leftovers(folder, kTempFileSuffix, Kind::File); }

void remove_leftover_temp_files_beside(std::span<const fs::path> written) {
  std::set<fs::path> folders;
  for (const fs::path& path : written) folders.insert(path.has_parent_path() ? path.parent_path() : fs::path("."));
  for (const fs::path& folder : folders) remove_leftover_temp_files(folder);
}

void remove_leftover_copies(const fs::path& place) { remove_leftovers(place, kTempCopySuffix, Kind::Folder); }

bool remove_tree_at(int parent_fd, const char* name) {
  struct stat meta{};
  if (::fstatat(parent_fd, name, &meta, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (!S_ISDIR(meta.st_mode)) return ::unlinkat(parent_fd, name, 0) == 0;
  // O_NOFOLLOW: a folder swapped for a link since the look is not entered.
  const int fd = ::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return false;
  }
  std::vector<std::string> entries;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view entry_name = entry->d_name;
    if (entry_name != "." && entry_name != "..") entries.emplace_back(entry_name);
  }
  bool removed = true;
  for (const std::string& entry : entries) removed = remove_tree_at(fd, entry.c_str()) && removed;
  ::closedir(dir);
  return ::unlinkat(parent_fd, name, AT_REMOVEDIR) == 0 && removed;
}

}  // namespace qb
