#include "root_file.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "allowed_roots.h"
#include "files/paths.h"

namespace qb {
namespace {

// The path the kernel has for the open file, links and all resolved.
std::optional<std::filesystem::path> opened_path(int fd) {
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  char target[PATH_MAX];
  const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
  if (n <= 0 || n >= static_cast<ssize_t>(sizeof target)) return std::nullopt;
  return std::filesystem::path(std::string(target, static_cast<std::size_t>(n)));
}

}  // namespace

OwnedFd::~OwnedFd() {
  if (fd_ >= 0) ::close(fd_);
}

OwnedFd& OwnedFd::operator=(OwnedFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

std::optional<RootFile> open_inside_allowed_root(AppState& state, const std::string& path) {
  if (path.empty() || path.front() != '/') return std::nullopt;
  auto canonical = canonical_path(path);
  if (!canonical || !lies_inside_allowed_root(state, *canonical)) return std::nullopt;
  // A link put in the canonical path's place since it was resolved is not
  // followed; one put along the way is caught by the opened file's own path.
  // Non-blocking, so opening a FIFO does not wait for a writer.
  OwnedFd fd(::open(canonical->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) return std::nullopt;
  struct stat info;
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  auto real = opened_path(fd.get());
  if (!real || !lies_inside_allowed_root(state, *real)) return std::nullopt;
  // O_NONBLOCK stays: reads of a regular file ignore it.
  return RootFile{std::move(fd), static_cast<std::uint64_t>(info.st_size < 0 ? 0 : info.st_size)};
}

std::optional<std::string> read_all(int fd, std::uint64_t size_hint) {
  std::string buffer;
  buffer.resize(static_cast<std::size_t>(size_hint) + 1);
  std::size_t total = 0;
  while (true) {
    if (total == buffer.size()) buffer.resize(buffer.size() * 2);
    const ssize_t n = ::read(fd, buffer.data() + total, buffer.size() - total);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    total += static_cast<std::size_t>(n);
  }
  buffer.resize(total);
  return buffer;
}

}  // namespace qb
