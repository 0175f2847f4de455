/*
 * Sends folder_stamp requests through the dispatcher and compares the answered number with file
 * times set by hand. A scratch project starts with its times equal, then a test moves some of them
 * and sees whether the stamp follows the newest one that counts. The last test reads the work
 * counters instead, to bound how much of a large folder is examined.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scan_support.h"

namespace qb {
namespace {

using namespace scan_test;

constexpr std::uint64_t T0 = 1'700'000'000'000;

// Without `files` the key is left out of the request, while an empty vector still sends an empty
// list, so both forms can be tested.
std::uint64_t stamp(const fs::path& folder, std::optional<std::vector<std::string>> files = std::nullopt) {
  App app;
  Json args = {{"folder", folder.native()}};
  if (files) args["files"] = *files;
  Answer answer = call(app, "folder_stamp", args);
  EXPECT_TRUE(answer.ok);
  return answer.value.get<std::uint64_t>();
}

// A project whose every file and folder has the time T0.
struct Project {
  TempFolder dir;
  fs::path root = dir / "site";
  const std::vector<std::string> files = {"index.html", "css/site.css", "css/fonts/a.woff2", ".git/HEAD",
                                          "node_modules/x/index.js", "node_modules.txt", ".env"};
  Project() {
    for (const std::string& file : files) write_file(root / file, "x");
    // Times are set only after the last write, because creating a file changes its parent folder's
    // time. The iterator does not yield the root itself, so that one is set separately.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
      set_time(it->path(), T0);
    set_time(root, T0);
  }
};

TEST(FolderStamp, MovesForChangesThatAreTheProjects) {
  struct Case {
    const char* touched;
    bool moves;
  } cases[] = {
      {"index.html", true},
      {"css/site.css", true},
      {"css", true},
      {"css/fonts", true},
      {"css/fonts/a.woff2", false},  // two levels down
      {".git/HEAD", false},
      {".git", false},
      {"node_modules/x/index.js", false},
      {"node_modules", false},
      {"node_modules.txt", true},  // only folders of that name are skipped
      {".env", true},              // dot-named files count
  };
  for (const Case& c : cases) {
    // A fresh project for each case keeps one touched time from carrying over into the next.
    Project project;
    ASSERT_EQ(stamp(project.root), T0);
    set_time(project.root / c.touched, T0 + 5'000);
    EXPECT_EQ(stamp(project.root), c.moves ? T0 + 5'000 : T0) << c.touched;
  }
}

TEST(FolderStamp, AMissingFolderStampsZero) {
  Project project;
  fs::remove_all(project.root);
  EXPECT_EQ(stamp(project.root), 0u);
  EXPECT_EQ(stamp(project.dir / "site.html"), 0u);
}

TEST(FolderStamp, FilesModeStampsOnlyTheFiles) {
  Project project;
  const fs::path a = project.root / "index.html", b = project.root / "css/site.css", c = project.root / ".env";
  set_time(a, T0 + 1'000);
  set_time(b, T0 + 3'000);
  set_time(c, T0 + 2'000);
  set_time(project.root, T0 + 9'000);
  // The newest listed file wins, and the root's later T0 + 9'000 is ignored. With b gone the
  // answer falls to c's T0 + 2'000.
  EXPECT_EQ(stamp(project.root, std::vector<std::string>{a.native(), b.native(), c.native()}), T0 + 3'000);
  fs::remove(b);
  EXPECT_EQ(stamp(project.root, std::vector<std::string>{a.native(), b.native(), c.native()}), T0 + 2'000);
  fs::remove(a);
  fs::remove(c);
  EXPECT_EQ(stamp(project.root, std::vector<std::string>{a.native(), b.native(), c.native()}), 0u);
  // An empty list stamps the folder (the removals above changed the folders' times).
  set_time(project.root / "css", T0);
  set_time(project.root, T0 + 9'000);
  EXPECT_EQ(stamp(project.root, std::vector<std::string>{}), T0 + 9'000);
}

TEST(FolderStamp, LooksAtNoMoreThanTheBudget) {
  TempFolder dir;
  for (int i = 0; i < 2'100; ++i) write_file(dir / ("f" + std::to_string(i)), "");
  write_file(dir / ".DS_Store", "");
  const Counts before = counts();
  stamp(dir.path());
  const Counts used = since(before);
  EXPECT_EQ(used.dirs, 1u);
  // 2'101 files exist, but stats stop at 2'000, the folder's own included.
  EXPECT_EQ(used.stats, 1u + 1'999u);
  EXPECT_LE(used.entries, 2'001u);  // the one that finds the budget gone ends the walk
}

}  // namespace
}  // namespace qb
