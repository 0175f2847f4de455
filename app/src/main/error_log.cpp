/*
 * Writes text files into the log folder through POSIX descriptors. Both writers open their file,
 * send the bytes through write_all and close it again. An error entry is first cut by first_chars
 * and its failures stay silent, while a report has its name checked and its result returned.
 */
#include "error_log.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace qb {
namespace {

// One write may take just part of the bytes, so the rest is sent again until none is left; a call
// interrupted by a signal is retried.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

bool make_log_dir(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // create_directories returns false for a folder that already exists, so its result is ignored
  // and the folder itself is tested.
  return !error && std::filesystem::is_directory(folder, error);
}

std::string_view first_chars(std::string_view text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte belongs to the character before
    // Cuts where the next character starts, so none is split: "éa" with count 1 returns the two
    // bytes of "é".
    if (seen == count) return text.substr(0, i);
    ++seen;
  }
  return text;
}

void append_error_entry(const std::filesystem::path& folder, std::string_view text) {
  const std::filesystem::path log = folder / "errors.log";
  struct stat info {};
  // A log of exactly the limit still takes one more entry; a missing one fails stat and is created
  // below.
  if (::stat(log.c_str(), &info) == 0 && static_cast<std::uint64_t>(info.st_size) > kErrorsLogLimit) return;
  const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  // One write per entry, so entries of concurrent calls never interleave.
  std::string entry(first_chars(text, kErrorEntryChars));
  entry.push_back('\n');
  write_all(fd, entry);
  ::close(fd);
}

bool log_name_allowed(std::string_view name) {
  if (!name.empty() && name.front() == '.') return false;
  // The length 3 is needed, or the view would end at the NUL and not search for it.
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

bool write_log_file_in(const std::filesystem::path& folder, std::string_view name, std::string_view text) {
  if (!log_name_allowed(name)) return false;
  const std::filesystem::path file = folder / std::filesystem::path(std::string(name));
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = write_all(fd, text);
  // close stands first so that it runs even after a failed write.
  return (::close(fd) == 0) && written;
}

}  // namespace qb
