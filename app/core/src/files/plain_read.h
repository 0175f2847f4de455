#pragma once
// Reading a file the page never named directly (found by a walk, or about to
// be rewritten): only a regular file, never through a link, and checked on
// the open descriptor so nothing swapped in after a look is read.
#include <cstdint>
#include <filesystem>
#include <string>

#include "files/file_error.h"

namespace qb {

class PlainFile {
 public:
  // CannotRead for a link, anything not a regular file, or a failed open.
  static Result<PlainFile> open(const std::filesystem::path& path);

  PlainFile(PlainFile&& other) noexcept : fd_(other.fd_), size_(other.size_) { other.fd_ = -1; }
  PlainFile& operator=(PlainFile&&) = delete;
  ~PlainFile();

  std::uint64_t size() const { return size_; }  // as the descriptor said at opening

  // The whole file: CannotRead on a failed read, TooBig past `limit` (at
  // most `limit` + 1 bytes are read to tell).
  Result<std::string> read(std::uint64_t limit);

 private:
  PlainFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  int fd_;
  std::uint64_t size_;
};

// Opens and reads in one step.
Result<std::string> read_plain_file(const std::filesystem::path& path, std::uint64_t limit);

}  // namespace qb
