#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform.h"
#include "support/fake_platform.h"
#include "scan_support.h"

namespace qb {
namespace {

using namespace scan_test;

// Without a window the pickers answer as a cancel; with one, they answer what
// the window's dialog chose.
using testing::FakePlatform;

TEST(Pickers, AnswerTheWindowsChoiceOrACancel) {
  App app;
  EXPECT_EQ(call(app, "pick_files", Json::object()).value, Json::array());
  EXPECT_EQ(call(app, "pick_folder", {{"start", nullptr}}).value, nullptr);
  FakePlatform platform;
  platform.picked_files = {"/home/a/x.html", "/home/a/y.css"};
  platform.picked_folder = "/home/a";
  app.platform = &platform;
  EXPECT_EQ(call(app, "pick_files", Json::object()).value, Json::array({"/home/a/x.html", "/home/a/y.css"}));
  TempFolder place;
  EXPECT_EQ(call(app, "pick_folder", {{"start", place.path().native()}}).value, "/home/a");
  ASSERT_TRUE(platform.folder_picker_start);
  EXPECT_EQ(*platform.folder_picker_start, place.path().native());
  // A start that is gone is not handed to the dialog.
  EXPECT_EQ(call(app, "pick_folder", {{"start", (place / "gone").native()}}).value, "/home/a");
  EXPECT_EQ(*platform.folder_picker_start, std::nullopt);
}

}  // namespace
}  // namespace qb
