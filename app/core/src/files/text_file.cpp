#include "files/text_file.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace qb {
namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

Result<std::string> read_file_bytes(const std::filesystem::path& path, std::uint64_t limit) {
  // Only regular files: reading a FIFO, device or socket could block the
  // worker forever, and opening some devices has effects of its own.
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return FileError::CannotRead;
  const auto size = static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0));
  if (size > limit) return FileError::TooBig;

  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) return FileError::CannotRead;
  // The path may have been swapped for something else since the stat.
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return FileError::CannotRead;

  // One byte past the limit is read so a file that grew since it was measured
  // is still refused.
  const std::uint64_t cap = limit == std::numeric_limits<std::uint64_t>::max() ? limit : limit + 1;
  std::string buffer;
  buffer.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size + 1, cap)));
  std::size_t total = 0;
  while (total < cap) {
    if (total == buffer.size()) {
      const std::uint64_t grown = std::min<std::uint64_t>(std::max<std::uint64_t>(buffer.size() * 2, 4096), cap);
      buffer.resize(static_cast<std::size_t>(grown));
    }
    const ssize_t n = ::read(fd.get(), buffer.data() + total, buffer.size() - total);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return FileError::CannotRead;
    }
    total += static_cast<std::size_t>(n);
  }
  if (total > limit) return FileError::TooBig;
  buffer.resize(total);
  return buffer;
}

Result<DecodedText> read_text_file(const std::filesystem::path& path) {
  auto bytes = read_file_bytes(path, MAX_TEXT_BYTES);
  if (!bytes) return bytes.error();
  return decode_text(std::move(bytes).value());
}

}  // namespace qb
