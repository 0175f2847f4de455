#pragma once
// Small fixtures for the save tests: a scratch folder, files made in it, the
// dispatcher called as the page calls it, and a whole tree read back from
// disk so results are compared from outside.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "app.h"
#include "dispatch/dispatcher.h"

namespace qb::testing {

namespace fs = std::filesystem;

struct Answer {
  bool ok;
  Json value;
};

inline Answer call(App& app, const std::string& name, Json args) {
  std::promise<Answer> done;
  auto future = done.get_future();
  const bool handled = dispatch_command(
      app, {name, std::move(args), Reply([&](bool ok, Json value) { done.set_value({ok, std::move(value)}); })});
  if (!handled) return {false, Json("not handled")};
  return future.get();
}

struct TempDir {
  fs::path path;
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "qb-save-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  fs::path write(const std::string& relative, const std::string& bytes) const {
    const fs::path file = path / relative;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }
  // A file of `size` bytes that takes no room on disk.
  fs::path sparse(const std::string& relative, std::uint64_t size) const {
    const fs::path file = path / relative;
    fs::create_directories(file.parent_path());
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ::close(fd);
    return file;
  }
};

inline std::string read_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Every entry under `root` (links not followed): relative path to a short
// description, the bytes for small regular files.
inline std::map<std::string, std::string> read_tree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  if (!fs::exists(fs::symlink_status(root))) return tree;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string relative = fs::relative(it->path(), root).string();
    const auto status = it->symlink_status();
    if (fs::is_symlink(status))
      tree[relative] = "link";
    else if (fs::is_directory(status))
      tree[relative] = "folder";
    else if (fs::is_regular_file(status))
      tree[relative] = fs::file_size(it->path()) > 65536 ? "size " + std::to_string(fs::file_size(it->path()))
                                                          : read_bytes(it->path());
    else
      tree[relative] = "special";
  }
  return tree;
}

}  // namespace qb::testing
