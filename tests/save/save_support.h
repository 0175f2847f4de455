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
#include "support/dispatch_call.h"
#include "support/temp_folder.h"

namespace qb::testing {

namespace fs = std::filesystem;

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
