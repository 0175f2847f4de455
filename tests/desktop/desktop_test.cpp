/*
 * Runs the desktop commands against a fake platform that records what would have been opened,
 * shown or copied, so the tests compare lists instead of starting programs. The fixture builds a
 * small folder tree with a single allowed root, `site`, next to folders that must stay out of
 * reach. Tests call a command body through `run` with JSON arguments, then check its answer and
 * the fake's lists. The allowed roots live in the state of `app`, and the last test changes them
 * directly.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "allowed_roots.h"
#include "app.h"
#include "commands/commands.h"
#include "platform.h"
#include "support/fake_platform.h"

namespace qb {
namespace {

namespace fs = std::filesystem;

using testing::FakePlatform;

class DesktopActions : public ::testing::Test {
 protected:
  // The process id keeps test processes running side by side in separate folders. Removing the
  // folder first clears what a killed run with the same id may have left.
  void SetUp() override {
    top = fs::temp_directory_path() / ("qb-desktop-" + std::to_string(::getpid()));
    fs::remove_all(top);
    fs::create_directories(top / "site" / "css");
    fs::create_directories(top / "site2");
    fs::create_directories(top / "outside");
    std::ofstream(top / "site" / "index.html") << "<p>hi</p>";
    std::ofstream(top / "site" / "css" / "style.css") << "p{}";
    std::ofstream(top / "site2" / "index.html") << "<p>no</p>";
    std::ofstream(top / "outside" / "page.html") << "<p>out</p>";
    // By its text this path lies inside the root, but it resolves to `outside`, so comparing path
    // text alone would let it through.
    fs::create_symlink(top / "outside", top / "site" / "escape");
    app.platform = &desktop;
    // Added after the folders are made, because a root added while its folder is missing lets
    // nothing under it pass.
    add_allowed_root(app.state, (top / "site").string());
  }
  void TearDown() override { fs::remove_all(top); }

  Outcome run(Body body, Json args) { return body(app, Args(args)); }
  std::string at(const char* rel) { return (top / rel).string(); }

  fs::path top;
  App app;
  FakePlatform desktop;
};

TEST_F(DesktopActions, OpenExternalLetsOnlyWebAddressesOut) {
  const char* cases[] = {"https://example.org/a", "http://example.org", "https://", "HTTPS://example.org",
                         "ftp://example.org",     "mailto:a@b.c",       "page.html", ""};
  // Accepted and refused addresses both answer null, so the recorded list is what tells them
  // apart.
  for (const char* url : cases) EXPECT_EQ(run(cmd_open_external, {{"url", url}}).value, nullptr) << url;
  EXPECT_EQ(desktop.opened_uris, (std::vector<std::string>{"https://example.org/a", "http://example.org", "https://"}));
}

TEST_F(DesktopActions, ShowFolderOnlyForFoldersInsideARoot) {
  struct Case {
    std::string path;
    bool shown;
  };
  const Case cases[] = {
      {at("site"), true},
      {at("site/css"), true},
      {at("site/index.html"), false},  // a file is not handed to its default program
      {at("site2"), false},            // shares a prefix, not a component
      {at("site/escape"), false},      // a link leading out of the root
      {at("site/gone"), false},
      {at("site/../outside"), false},
  };
  for (const auto& c : cases) {
    // Without this, a folder shown for an earlier case would still be counted for the next one.
    desktop.shown_folders.clear();
    EXPECT_EQ(run(cmd_show_folder, {{"path", c.path}}).value, nullptr);
    EXPECT_EQ(desktop.shown_folders.size(), c.shown ? 1u : 0u) << c.path;
  }
  // The same path was shown in the loop above and the root has not changed, so existence has to be
  // checked at the time of the call.
  fs::remove_all(top / "site" / "css");
  desktop.shown_folders.clear();
  run(cmd_show_folder, {{"path", at("site/css")}});
  EXPECT_TRUE(desktop.shown_folders.empty());
}

TEST_F(DesktopActions, OpenInBrowserOnlyForPagesInsideARoot) {
  struct Case {
    std::string path;
    bool opened;
  };
  const Case cases[] = {
      {at("site/index.html"), true},
      {at("site/css/style.css"), false},
      {at("site2/index.html"), false},
      {at("site/escape/page.html"), false},
      {at("site/missing.html"), false},
  };
  // Here the answer itself says whether the page opened. `style.css` exists inside the root and is
  // still refused, so being inside is not enough.
  for (const auto& c : cases) EXPECT_EQ(run(cmd_open_in_safari, {{"path", c.path}}).value, c.opened) << c.path;
  EXPECT_EQ(desktop.browser_pages, (std::vector<std::string>{at("site/index.html")}));
}

TEST_F(DesktopActions, TestRunRecordsInsteadOfOpening) {
  app.state.launch.self_test = "all";
  EXPECT_EQ(run(cmd_open_in_safari, {{"path", at("site/index.html")}}).value, true);
  EXPECT_TRUE(desktop.browser_pages.empty());
  EXPECT_EQ(*app.state.browser_opened.lock(), (std::vector<std::string>{at("site/index.html")}));
}

TEST_F(DesktopActions, CopyTextPutsExactlyTheText) {
  EXPECT_EQ(run(cmd_copy_text, {{"text", "line one\nline two\r\n\ttab"}}).value, true);
  EXPECT_EQ(desktop.clipboard, (std::vector<std::string>{"line one\nline two\r\n\ttab"}));
  // With no platform set, the command answers false instead of using the null pointer.
  app.platform = nullptr;
  EXPECT_EQ(run(cmd_copy_text, {{"text", "x"}}).value, false);
}

TEST_F(DesktopActions, RootsAreKeptOnceAndRemovedByAnyForm) {
  // Both spellings lead to the root SetUp already added, so the count stays at one.
  add_allowed_root(app.state, at("site/"));
  add_allowed_root(app.state, at("site/css/.."));
  EXPECT_EQ(app.state.allowed_roots.read()->size(), 1u);
  remove_allowed_root(app.state, at("site/./"));
  EXPECT_TRUE(app.state.allowed_roots.read()->empty());
  EXPECT_FALSE(is_inside_allowed_root(app.state, at("site/index.html")));

  // A folder that does not exist yet is kept as given; nothing under it can
  // pass until it exists and is added again.
  add_allowed_root(app.state, at("later"));
  EXPECT_FALSE(is_inside_allowed_root(app.state, at("later/a.html")));
  fs::create_directories(top / "later");
  std::ofstream(top / "later" / "a.html") << "x";
  add_allowed_root(app.state, at("later"));
  EXPECT_TRUE(is_inside_allowed_root(app.state, at("later/a.html")));
}

}  // namespace
}  // namespace qb
