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

// A window that records what the commands asked of it.
class FakePlatform : public Platform {
 public:
  std::vector<std::pair<std::string, Json>> events;
  int quits = 0;
  int brought_forward = 0;
  int minimizes = 0;
  std::vector<std::pair<double, double>> sizes;
  std::optional<WindowState> state = WindowState{};
  bool answer = true;

  void post_to_main(std::function<void()> work) override { work(); }
  void emit_event(const std::string& name, Json payload) override { events.emplace_back(name, std::move(payload)); }
  void show_window_once() override {}
  void quit_app() override { ++quits; }
  void bring_forward() override { ++brought_forward; }
  bool minimize() override {
    ++minimizes;
    return answer;
  }
  bool set_window_size(double width, double height) override {
    sizes.emplace_back(width, height);
    return answer;
  }
  std::optional<WindowState> window_state() override { return state; }
  bool copy_text(const std::string&) override { return true; }
  bool open_uri(const std::string&) override { return true; }
  bool show_folder(const std::string&) override { return true; }
  std::vector<std::string> pick_files() override { return {}; }
  std::optional<std::string> pick_folder(const std::optional<std::string>&) override { return std::nullopt; }
};

inline LaunchFlags test_run_flags() {
  LaunchFlags flags;
  flags.smoke_test = true;
  return flags;
}

}  // namespace qb::testing
