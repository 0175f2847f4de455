#pragma once
// Opening a file the preview may serve: the file that is read is the one
// that was checked, even while links along its path are being swapped.
#include <cstdint>
#include <optional>
#include <string>

namespace qb {

struct AppState;

// An open descriptor that closes itself unless it is released.
class OwnedFd {
 public:
  explicit OwnedFd(int fd = -1) : fd_(fd) {}
  ~OwnedFd();
  OwnedFd(OwnedFd&& other) noexcept : fd_(other.release()) {}
  OwnedFd& operator=(OwnedFd&& other) noexcept;
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;

  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

struct RootFile {
  OwnedFd fd;
  std::uint64_t size = 0;
};

// The regular file at the absolute `path`, opened only when its canonical
// path lies inside an allowed root and the opened file's own path still
// does. FIFOs, devices, sockets and folders are refused without blocking.
std::optional<RootFile> open_inside_allowed_root(AppState& state, const std::string& path);

// The rest of the file from its current offset; nothing when a read fails.
std::optional<std::string> read_all(int fd, std::uint64_t size_hint);

}  // namespace qb
