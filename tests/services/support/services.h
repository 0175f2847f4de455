#pragma once
// What the service tests share: a call through the dispatcher, a fresh set of
// per-user and temporary folders for each test, and a window stand-in.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app.h"
#include "dispatch/dispatcher.h"
#include "support/dispatch_call.h"
#include "support/fake_platform.h"
#include "platform.h"

namespace qb::testing {

inline std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_text(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Points the configuration, state and temporary folders (and Documents) at
// fresh folders of one scratch root, so no test sees another's files.
class FreshFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    // The temporary folder the tests started with; TMPDIR itself is moved below.
    static const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::string pattern = (base / "qb-services-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = std::filesystem::canonical(pattern);
    for (const char* name : {"config", "state", "tmp", "docs"}) std::filesystem::create_directory(root_ / name);
    ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (root_ / "state").c_str(), 1);
    ::setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
    ::setenv("XDG_DOCUMENTS_DIR", (root_ / "docs").c_str(), 1);
  }

  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  std::filesystem::path root() const { return root_; }
  std::filesystem::path temp() const { return root_ / "tmp"; }
  std::filesystem::path logs() const { return root_ / "state" / kAppIdForTests / "logs"; }
  std::filesystem::path prefs_file() const { return root_ / "config" / kAppIdForTests / "prefs.json"; }

  static constexpr const char* kAppIdForTests = "app.marrowfen.quillbay";

 private:
  std::filesystem::path root_;
};

inline LaunchFlags test_run_flags() {
  LaunchFlags flags;
  flags.smoke_test = true;
  return flags;
}

}  // namespace qb::testing
