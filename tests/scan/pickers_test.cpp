#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform.h"
#include "scan_support.h"

namespace qb {
namespace {

using namespace scan_test;

// Without a window the pickers answer as a cancel; with one, they answer what
// the window's dialog chose.
class FakePlatform : public Platform {
 public:
  std::optional<std::string> start_seen;
  void post_to_main(std::function<void()> work) override { work(); }
  void emit_event(const std::string&, Json) override {}
  void show_window_once() override {}
  void quit_app() override {}
  bool minimize() override { return false; }
  bool set_window_size(double, double) override { return false; }
  std::optional<WindowState> window_state() override { return std::nullopt; }
  bool copy_text(const std::string&) override { return false; }
  bool open_uri(const std::string&) override { return false; }
  bool show_folder(const std::string&) override { return false; }
  std::vector<std::string> pick_files() override { return {"/home/a/x.html", "/home/a/y.css"}; }
  std::optional<std::string> pick_folder(const std::optional<std::string>& start) override {
    start_seen = start;
    return "/home/a";
  }
};

TEST(Pickers, AnswerTheWindowsChoiceOrACancel) {
  App app;
  EXPECT_EQ(call(app, "pick_files", Json::object()).value, Json::array());
  EXPECT_EQ(call(app, "pick_folder", {{"start", nullptr}}).value, nullptr);
  FakePlatform platform;
  app.platform = &platform;
  EXPECT_EQ(call(app, "pick_files", Json::object()).value, Json::array({"/home/a/x.html", "/home/a/y.css"}));
  TempFolder place;
  EXPECT_EQ(call(app, "pick_folder", {{"start", place.path().native()}}).value, "/home/a");
  EXPECT_EQ(platform.start_seen, place.path().native());
  // A start that is gone is not handed to the dialog.
  EXPECT_EQ(call(app, "pick_folder", {{"start", (place / "gone").native()}}).value, "/home/a");
  EXPECT_EQ(platform.start_seen, std::nullopt);
}

}  // namespace
}  // namespace qb
