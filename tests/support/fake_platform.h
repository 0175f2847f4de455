#pragma once
// A window and desktop that record what the commands asked of them and
// answer as the test sets up; main-thread work runs at once.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform.h"

namespace qb::testing {

class FakePlatform : public Platform {
 public:
  std::vector<std::pair<std::string, Json>> events;
  int quits = 0;
  int brought_forward = 0;
  int minimizes = 0;
  std::vector<std::pair<double, double>> sizes;
  std::optional<WindowState> state = WindowState{};
  bool answer = true;  // what the window and desktop calls answer

  std::vector<std::string> clipboard, opened_uris, shown_folders, browser_pages;
  std::vector<std::string> picked_files;
  std::optional<std::string> picked_folder;
  std::optional<std::optional<std::string>> folder_picker_start;  // set once the folder picker ran

  void post_to_main(std::function<void()> work) override { work(); }
  void emit_event(const std::string& name, Json payload) override { events.emplace_back(name, std::move(payload)); }
  void show_window_once() override {}
  void end_event_loop() override { ++quits; }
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
  bool copy_text(const std::string& text) override {
    clipboard.push_back(text);
    return answer;
  }
  bool open_uri(const std::string& uri) override {
    opened_uris.push_back(uri);
    return answer;
  }
  bool show_folder(const std::string& folder) override {
    shown_folders.push_back(folder);
    return answer;
  }
  bool open_page_in_browser(const std::string& path) override {
    browser_pages.push_back(path);
    return answer;
  }
  std::vector<std::string> pick_files() override { return picked_files; }
  std::optional<std::string> pick_folder(const std::optional<std::string>& start) override {
    folder_picker_start = start;
    return picked_folder;
  }
};

}  // namespace qb::testing
