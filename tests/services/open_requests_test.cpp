#include "pending_opens.h"

#include <gtest/gtest.h>

#include "support/services.h"

namespace qb::testing {
namespace {

TEST(SecondStart, ArgumentsBecomePathTextsOnItsWorkingFolder) {
  struct Case {
    const char* name;
    std::vector<std::string> argv;
    std::vector<std::string> paths;
  };
  const Case cases[] = {
      {"relative then absolute", {"quillbay", "site/index.html", "/notes/a.css"}, {"/work/site/index.html", "/notes/a.css"}},
      {"switches have no effect", {"quillbay", "--smoke-test", "-v", "a.html"}, {"/work/a.html"}},
      {"lone dashes are switches", {"quillbay", "-", "--"}, {}},
      {"empty argument is the folder", {"quillbay", ""}, {"/work/"}},
      {"backslash is a name character", {"quillbay", "a\\b.html"}, {"/work/a\\b.html"}},
      {"invalid UTF-8 is replaced", {"quillbay", "caf\xe9.html"}, {"/work/caf\xef\xbf\xbd.html"}},
      {"no arguments", {"quillbay"}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(second_start_paths(c.argv, "/work"), c.paths) << c.name;
}

TEST(OpenRequests, TakeAnswersEverythingOnceInArrivalOrder) {
  App app;
  take_pending_opens();  // whatever an earlier test left
  append_pending_opens({"/a.html", "/b.html"});
  append_pending_opens({"/a.html"});
  EXPECT_EQ(reply(app, "take_open_requests"), Json({"/a.html", "/b.html", "/a.html"}));
  EXPECT_EQ(reply(app, "take_open_requests"), Json::array());
}

TEST(OpenRequests, LaunchPathsJoinTheWorkingFolder) {
  take_pending_opens();
  queue_launch_paths({"x.html", "/abs/y.css", ""});
  const std::string cwd = std::filesystem::current_path().string();
  EXPECT_EQ(take_pending_opens(), (std::vector<std::string>{cwd + "/x.html", "/abs/y.css", cwd + "/"}));
}

TEST(OpenRequests, QueueOpenWorksOnlyInATestRun) {
  take_pending_opens();
  FakePlatform window;

  App plain;
  plain.platform = &window;
  EXPECT_EQ(reply(plain, "test_queue_open", Json{{"paths", {"/a.html"}}}), Json(nullptr));
  EXPECT_EQ(reply(plain, "take_open_requests"), Json::array());
  EXPECT_TRUE(window.events.empty());

  App test_run;
  test_run.state.launch = test_run_flags();
  test_run.platform = &window;
  EXPECT_EQ(reply(test_run, "test_queue_open", Json{{"paths", Json::array()}}), Json(nullptr));
  EXPECT_TRUE(window.events.empty());  // nothing queued, nothing told
  EXPECT_EQ(reply(test_run, "test_queue_open", Json{{"paths", {"C:\\x\\a.html", "rel/b.css"}}}), Json(nullptr));
  ASSERT_EQ(window.events.size(), 1u);
  EXPECT_EQ(window.events[0].first, "open-requested");
  EXPECT_EQ(window.events[0].second, Json(nullptr));
  EXPECT_EQ(reply(test_run, "take_open_requests"), Json({"C:\\x\\a.html", "rel/b.css"}));  // exactly as sent
}

}  // namespace
}  // namespace qb::testing
