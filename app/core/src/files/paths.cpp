#include "files/paths.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <vector>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "files/utf8.h"

namespace qb {

std::string slash_path(const std::filesystem::path& path) { return lossy_utf8(path.native()); }

std::string file_name_text(const std::filesystem::path& path) { return lossy_utf8(path.filename().native()); }

namespace {

struct Components {
  bool absolute = false;
  std::vector<std::string_view> parts;
};

Components split_path(std::string_view path) {
  Components out;
  out.absolute = !path.empty() && path.front() == '/';
  std::size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '/') ++i;
    std::size_t start = i;
    while (i < path.size() && path[i] != '/') ++i;
    std::string_view part = path.substr(start, i - start);
    if (!part.empty() && part != ".") out.parts.push_back(part);
  }
  return out;
}

}  // namespace

bool paths_equal(std::string_view a, std::string_view b) {
  if (a == b) return true;
  Components ca = split_path(a);
  Components cb = split_path(b);
  return ca.absolute == cb.absolute && ca.parts == cb.parts;
}

Result<std::filesystem::path> canonical_path(const std::filesystem::path& path) {
  if (path.empty()) return FileError::NotFound;
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return errno == ENOENT || errno == ENOTDIR ? FileError::NotFound : FileError::CannotRead;
  return std::filesystem::path(resolved.get());
}

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  auto ca = canonical_path(a);
  auto cb = canonical_path(b);
  return ca && cb && paths_equal(*ca, *cb);
}

bool same_name_ignoring_case(std::string_view a, std::string_view b) {
  if (a == b) return true;
  const icu::Locale& root = icu::Locale::getRoot();
  icu::UnicodeString ua = icu::UnicodeString::fromUTF8(a);
  icu::UnicodeString ub = icu::UnicodeString::fromUTF8(b);
  return ua.toLower(root) == ub.toLower(root);
}

std::uint64_t modified_ms(const struct timespec& time) {
  if (time.tv_sec < 0) return 0;
  return static_cast<std::uint64_t>(time.tv_sec) * 1000u + static_cast<std::uint64_t>(time.tv_nsec) / 1'000'000u;
}

std::uint64_t modified_ms(const std::filesystem::path& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return 0;
  return modified_ms(info.st_mtim);
}

std::optional<FileMeta> file_meta(const std::filesystem::path& path, FollowLinks follow) {
  struct stat info;
  const int rc = follow == FollowLinks::Yes ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
  if (rc != 0) return std::nullopt;
  FileMeta meta;
  if (S_ISREG(info.st_mode)) {
    meta.type = EntryType::Regular;
  } else if (S_ISDIR(info.st_mode)) {
    meta.type = EntryType::Folder;
  } else if (S_ISLNK(info.st_mode)) {
    meta.type = EntryType::Link;
  } else {
    meta.type = EntryType::Other;
  }
  meta.size = info.st_size < 0 ? 0 : static_cast<std::uint64_t>(info.st_size);
  meta.mode = static_cast<std::uint32_t>(info.st_mode & 07777);
  meta.modified_ms = modified_ms(info.st_mtim);
  meta.read_only = (info.st_mode & S_IWUSR) == 0;
  return meta;
}

bool exists_no_follow(const std::filesystem::path& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

bool is_folder(const std::filesystem::path& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

FileError io_error_code(std::error_code error) {
  if (error == std::errc::file_exists || error == std::errc::directory_not_empty) return FileError::FileExists;
  if (error == std::errc::no_such_file_or_directory) return FileError::NotFound;
  return FileError::CannotWrite;
}

namespace {
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::string percent_decode_bytes(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '%' && i + 2 < raw.size()) {
      const int high = hex_value(raw[i + 1]);
      const int low = hex_value(raw[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += raw[i];
  }
  return out;
}

}  // namespace qb
