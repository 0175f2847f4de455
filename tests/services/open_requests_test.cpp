/*
 * Checks how file paths handed to the program reach the page. Command line words are turned into
 * path texts, appended to a pending list and handed over once by take_open_requests. The list
 * belongs to the process and not to an App, so a test that reads it empties it first. A fake
 * window records the events sent and the calls that bring it forward.
 */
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
  // The first word is the program's name and is dropped. Joining works on text alone: /home/ana
  // need not exist, and an empty argument gives the folder with a closing slash.
  const Case cases[] = {
      {"relative then absolute", {"quillbay", "site/index.html", "/notes/a.css"}, {"/home/ana/site/index.html", "/notes/a.css"}},
      {"switches have no effect", {"quillbay", "--smoke-test", "-v", "a.html"}, {"/home/ana/a.html"}},
      {"lone dashes are switches", {"quillbay", "-", "--"}, {}},
      {"empty argument is the folder", {"quillbay", ""}, {"/home/ana/"}},
      {"backslash is a name character", {"quillbay", "a\\b.html"}, {"/home/ana/a\\b.html"}},
      {"invalid UTF-8 is replaced", {"quillbay", "caf\xe9.html"}, {"/home/ana/caf\xef\xbf\xbd.html"}},
      {"no arguments", {"quillbay"}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(second_start_paths(c.argv, "/home/ana"), c.paths) << c.name;
}

TEST(OpenRequests, TakeAnswersEverythingOnceInArrivalOrder) {
  App app;
  take_pending_opens();  // whatever an earlier test left
  append_pending_opens({"/a.html", "/b.html"});
  // A path that is already waiting is added again; duplicates are not merged.
  append_pending_opens({"/a.html"});
  EXPECT_EQ(reply(app, "take_open_requests"), Json({"/a.html", "/b.html", "/a.html"}));
  EXPECT_EQ(reply(app, "take_open_requests"), Json::array());
}

TEST(OpenRequests, LaunchPathsJoinTheWorkingFolder) {
  take_pending_opens();
  // Launch paths are joined to this process's own working folder, whereas a second start has to
  // pass its folder in as an argument.
  queue_launch_paths({"x.html", "/abs/y.css", ""});
  const std::string cwd = std::filesystem::current_path().string();
  EXPECT_EQ(take_pending_opens(), (std::vector<std::string>{cwd + "/x.html", "/abs/y.css", cwd + "/"}));
}

TEST(OpenRequests, QueueOpenWorksOnlyInATestRun) {
  take_pending_opens();
  FakePlatform window;

  App plain;
  plain.platform = &window;
  // The answer is null in a test run as well, so only the empty list and the silent window show
  // that nothing was queued.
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
  EXPECT_EQ(window.brought_forward, 0);  // the window was never shown: its first show is the page's
}

TEST(OpenRequests, QueuedPathsBringAShownWindowForward) {
  take_pending_opens();
  FakePlatform window;
  App app;
  app.state.launch = test_run_flags();
  app.platform = &window;
  app.state.window_shown = true;
  reply(app, "test_queue_open", Json{{"paths", Json::array()}});
  EXPECT_EQ(window.brought_forward, 1);  // also for an empty list
  EXPECT_TRUE(window.events.empty());

  // A switch alone yields no paths, so the window comes forward without an event; the next call
  // has one path and adds the one event.
  queue_open_requests(app, second_start_paths({"quillbay", "--smoke-test"}, "/home/ana"));
  EXPECT_EQ(window.brought_forward, 2);
  queue_open_requests(app, second_start_paths({"quillbay", "a.html"}, "/home/ana"));
  EXPECT_EQ(window.brought_forward, 3);
  EXPECT_EQ(window.events.size(), 1u);
  EXPECT_EQ(take_pending_opens(), std::vector<std::string>{"/home/ana/a.html"});

  App plain;
  plain.platform = &window;
  plain.state.window_shown = true;
  reply(plain, "test_queue_open", Json{{"paths", {"/b.html"}}});
  EXPECT_EQ(window.brought_forward, 3);  // outside a test run: neither queued nor brought
}

}  // namespace
}  // namespace qb::testing
