// The window, trace and counter test commands, against a window stand-in.
#include <gtest/gtest.h>

#include "files/fs_counters.h"
#include "support/services.h"

namespace qb::testing {
namespace {

// Calls the test commands by name through reply() and compares the Json that comes back, while a
// FakePlatform records what reached the window. SetUp leaves app.platform alone, so a test that
// needs the window assigns it first. The counter and trace tests put their values in directly,
// through the counting functions or the app state, and read them back through a command.
class WindowCommands : public FreshFolders {
 protected:
  void SetUp() override {
    FreshFolders::SetUp();
    app.state.launch = test_run_flags();
  }
  App app;
  FakePlatform window;
};

TEST_F(WindowCommands, WithoutAWindowEachAnswersItsNoWindowValue) {
  EXPECT_EQ(reply(app, "test_window_state"), Json(nullptr));
  EXPECT_EQ(reply(app, "test_minimize"), false);
  EXPECT_EQ(reply(app, "test_set_window_size", Json{{"width", 960}, {"height", 600}}), false);
  EXPECT_EQ(reply(app, "test_quit"), Json(nullptr));
}

TEST_F(WindowCommands, WindowStateKeysAreSorted) {
  app.platform = &window;
  struct Case {
    std::string theme;
    const char* answer;
  };
  const Case cases[] = {
      {"light", R"j({"focused":true,"height":800.0,"minimized":false,"theme":"Some(Light)","visible":true,"width":1280.0})j"},
      {"dark", R"j({"focused":true,"height":800.0,"minimized":false,"theme":"Some(Dark)","visible":true,"width":1280.0})j"},
      {"", R"j({"focused":true,"height":800.0,"minimized":false,"theme":"None","visible":true,"width":1280.0})j"},
  };
  for (const auto& c : cases) {
    // The single false is minimized, and the sizes are doubles, so 800 prints as 800.0. Comparing
    // the dumped text also pins the key order, which comparing Json values would not.
    window.state = WindowState{false, true, true, 1280, 800, c.theme};
    EXPECT_EQ(reply(app, "test_window_state").dump(), c.answer) << c.theme;
  }
  window.state.reset();  // the window is gone
  EXPECT_EQ(reply(app, "test_window_state"), Json(nullptr));
}

TEST_F(WindowCommands, WindowHooksReachTheWindow) {
  app.platform = &window;
  EXPECT_EQ(reply(app, "test_minimize"), true);
  EXPECT_EQ(reply(app, "test_set_window_size", Json{{"width", 960.5}, {"height", 600}}), true);
  window.answer = false;
  EXPECT_EQ(reply(app, "test_minimize"), false);
  EXPECT_EQ(reply(app, "test_quit"), Json(nullptr));
  // The refused call counts too: answer = false changes the reply, not whether the window was
  // reached.
  EXPECT_EQ(window.minimizes, 2);
  EXPECT_EQ(window.sizes, (std::vector<std::pair<double, double>>{{960.5, 600}}));
  // test_quit replies null with or without a window, so only this count shows that the call
  // arrived.
  EXPECT_EQ(window.quits, 1);
}

TEST_F(WindowCommands, SnapshotTakesNoPictureAndMakesTheLogFolderForGoodNames) {
  EXPECT_EQ(reply(app, "test_snapshot", Json{{"name", ".hidden.png"}}), false);
  // Must be checked before the good name is sent, since that one creates the folder.
  EXPECT_FALSE(std::filesystem::exists(logs()));
  EXPECT_EQ(reply(app, "test_snapshot", Json{{"name", "smoke-01-welcome-screen.png"}}), false);
  EXPECT_TRUE(std::filesystem::is_directory(logs()));
  EXPECT_TRUE(std::filesystem::is_empty(logs()));
}

TEST_F(WindowCommands, CountersAreReadAndReset) {
  // The counting functions take no app, so their totals live outside the fixture and may hold
  // counts from earlier tests.
  reply(app, "test_fs_counts", Json{{"reset", true}});
  count_read_dir();
  count_entry_read();
  count_entry_read();
  count_stat();
  EXPECT_EQ(reply(app, "test_fs_counts", Json{{"reset", false}}).dump(), R"({"readDirs":1,"entriesRead":2,"stats":1})");
  // A reset answers with the counts from before it, here 1, 2 and 1; the zeros show up in the next
  // call.
  EXPECT_EQ(reply(app, "test_fs_counts", Json{{"reset", true}}).dump(), R"({"readDirs":1,"entriesRead":2,"stats":1})");
  EXPECT_EQ(reply(app, "test_fs_counts", Json{{"reset", true}}).dump(), R"({"readDirs":0,"entriesRead":0,"stats":0})");
}

TEST_F(WindowCommands, TraceIsCopiedAndBrowserListTaken) {
  app.state.preview_trace.lock()->assign({"200 /index.html", "200 /style.css"});
  app.state.browser_opened.lock()->assign({"/p/index.html"});
  EXPECT_EQ(reply(app, "test_preview_trace"), Json({"200 /index.html", "200 /style.css"}));
  EXPECT_EQ(reply(app, "test_preview_trace"), Json({"200 /index.html", "200 /style.css"}));
  EXPECT_EQ(reply(app, "test_browser_opened"), Json({"/p/index.html"}));
  EXPECT_EQ(reply(app, "test_browser_opened"), Json::array());
}

}  // namespace
}  // namespace qb::testing
