// The temporary files a killed save or rewrite left beside the learner's
// files go with the next save or rewrite into that folder; nothing else does,
// and no name a write of this run still uses.
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "app.h"
#include "files/fingerprint.h"
#include "files/leftovers.h"
#include "support/dispatch_call.h"
#include "support/temp_folder.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::read_bytes;
using testing::reply;
using testing::TempFolder;

// A folder as a killed write leaves it, with names that only look alike.
void leave_leftovers(const TempFolder& dir, const std::string& folder) {
  dir.write(folder + "/.index.html.quillbay-tmp", "half of a save");
  dir.write(folder + "/.gone.css.quillbay-tmp", "a new file never linked in");
  dir.write(folder + "/..hidden.quillbay-tmp", "the temporary file of .hidden");
  dir.write(folder + "/.quillbay-tmp", "no name inside");
  dir.write(folder + "/index.html.quillbay-tmp", "not hidden");
  dir.write(folder + "/.index.html.quillbay-tmp.bak", "another suffix");
  dir.write(folder + "/.folder.quillbay-tmp/keep.txt", "a folder is no temporary file");
  dir.write(folder + "/sub/.deeper.html.quillbay-tmp", "another folder");
  dir.write("outside.txt", "what a link leads to");
  fs::create_symlink(dir / "outside.txt", dir / folder / ".link.html.quillbay-tmp");
}

const std::vector<std::string> kKept = {
    ".folder.quillbay-tmp", ".index.html.quillbay-tmp.bak", ".link.html.quillbay-tmp", ".quillbay-tmp",
    "index.html",           "index.html.quillbay-tmp",      "sub"};

TEST(Leftovers, ASaveClearsTheTemporaryFilesOfItsFoldersOnly) {
  TempFolder dir;
  App app;
  dir.write("site/index.html", "old");
  dir.write("other/index.html", "old");
  leave_leftovers(dir, "site");
  leave_leftovers(dir, "other");
  const Json saved = reply(app, "write_files", Json{{"files", Json::array({Json{{"path", (dir / "site/index.html").string()}, {"text", "new"}}})}});
  EXPECT_EQ(saved[0]["ok"], true);
  EXPECT_EQ(read_bytes(dir / "site/index.html"), "new");
  EXPECT_EQ(names_in(dir / "site"), kKept);
  EXPECT_EQ(names_in(dir / "site/sub"), std::vector<std::string>{".deeper.html.quillbay-tmp"});
  EXPECT_EQ(read_bytes(dir / "outside.txt"), "what a link leads to");
  EXPECT_EQ(names_in(dir / "other").size(), kKept.size() + 3) << "a folder nothing was saved into keeps its files";
}

TEST(Leftovers, ARewriteClearsTheFoldersItWroteInto) {
  TempFolder dir;
  App app;
  reply(app, "add_root", Json{{"folder", dir.path().string()}});
  const std::string page = "<img src=logo.png>";
  dir.write("site/index.html", page);
  dir.write("still/index.html", page);
  leave_leftovers(dir, "site");
  leave_leftovers(dir, "still");
  auto entry = [&](const char* name, const std::string& new_text) {
    return Json{{"path", (dir / name).string()}, {"open", false}, {"size", page.size()}, {"hash", file_fingerprint(page)},
                {"spans", Json::array({Json{{"from", 9}, {"to", 17}, {"oldText", "logo.png"}, {"newText", new_text}}})}};
  };
  // The second file's bytes would not change, so nothing is written beside it.
  const Json records =
      reply(app, "rewrite_references", Json{{"plan", Json::array({entry("site/index.html", "mark.png"), entry("still/index.html", "logo.png")})}});
  EXPECT_EQ(records[0]["ok"], true);
  EXPECT_EQ(records[1]["ok"], true);
  EXPECT_EQ(read_bytes(dir / "site/index.html"), "<img src=mark.png>");
  EXPECT_EQ(names_in(dir / "site"), kKept);
  EXPECT_EQ(names_in(dir / "still").size(), kKept.size() + 3);
}

// Two writes into one folder at once: the temporary file of the one still
// under way is never taken by the other's clearing.
TEST(Leftovers, ANameAWriteStillUsesStays) {
  TempFolder dir;
  App app;
  dir.write("site/index.html", "old");
  const fs::path busy = dir.write("site/.style.css.quillbay-tmp", "a write under way");
  auto save = [&] {
    reply(app, "write_files", Json{{"files", Json::array({Json{{"path", (dir / "site/index.html").string()}, {"text", "new"}}})}});
  };
  {
    const TempClaim claim(busy);
    save();
    EXPECT_EQ(read_bytes(busy), "a write under way");
  }
  save();
  EXPECT_FALSE(fs::exists(busy));
}

}  // namespace
}  // namespace qb
