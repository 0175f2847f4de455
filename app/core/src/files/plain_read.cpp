/*
 * Opens a file once and takes the type check, the size and the bytes from that one descriptor. The
 * size noted at opening only allows an early refusal and sizes the first buffer; reading goes on
 * to end of file, so a file that grew or shrank since is still measured by what was read.
 */
#include "files/plain_read.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace qb {

Result<PlainFile> PlainFile::open(const std::filesystem::path& path) {
  // c_str() ends at the first NUL, so such a path would open a different, shorter name.
  if (path.native().find('\0') != std::string::npos) return FileError::CannotRead;
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return FileError::CannotRead;
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return FileError::CannotRead;
  }
  return PlainFile(fd, static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0)));
}

PlainFile::~PlainFile() {
  if (fd_ >= 0) ::close(fd_);
}

Result<std::string> PlainFile::read(std::uint64_t limit) {
  if (size_ > limit) return FileError::TooBig;
  // The one extra byte shows that a file outgrew the limit: with limit 10, an eleventh byte means
  // TooBig. At the maximum, adding 1 would wrap to 0 and nothing would be read.
  const std::uint64_t cap = limit == std::numeric_limits<std::uint64_t>::max() ? limit : limit + 1;
  std::string buffer;
  buffer.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size_ + 1, cap)));
  std::size_t total = 0;
  while (total < cap) {
    if (total == buffer.size()) {
      const std::uint64_t grown = std::min<std::uint64_t>(std::max<std::uint64_t>(buffer.size() * 2, 4096), cap);
      buffer.resize(static_cast<std::size_t>(grown));
    }
    const ssize_t n = ::read(fd_, buffer.data() + total, buffer.size() - total);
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

Result<std::string> read_plain_file(const std::filesystem::path& path, std::uint64_t limit) {
  auto file = PlainFile::open(path);
  if (!file) return file.error();
  return file->read(limit);
}

}  // namespace qb
