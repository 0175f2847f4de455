/*
 * Checks which pages the pages_using command names for a file, and how far it looks. Each test
 * fills a temp folder that the fixture has made an allowed root, asks about one file and compares
 * the full list of absolute paths, order included. The later tests pin two separate limits: 50
 * pages examined and 500 folder entries read.
 */
#include <dirent.h>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "app.h"
#include "refs_support.h"
#include "support/temp_folder.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using testing::reply;
using testing::TempFolder;

class PagesUsing : public ::testing::Test {
 protected:
  void SetUp() override { reply(app, "add_root", Json{{"folder", dir.path().string()}}); }
  Json pages(const std::string& name) { return reply(app, "pages_using", Json{{"path", (dir / name).string()}}); }
  std::string at(const std::string& name) const { return (dir / name).string(); }

  App app;
  TempFolder dir;
};

// Quoted, unquoted, "./" and root-relative links all count, the last with the added folder as
// root. sub/d.html does link to the picture but is not listed, since only pages directly in the
// picture's folder are.
TEST_F(PagesUsing, AnswersThePagesOfTheFolderInPageOrder) {
  dir.write("pic.png", "PNG");
  dir.write("b.html", "<img src=pic.png>");
  dir.write("Index.HTML", "<img src='./pic.png'>");
  dir.write("a.html", "<img src='/pic.png'>");
  dir.write("c.html", "<img src='Pic.png'><img src='../x/pic.png'>");  // another file to the browser
  dir.write("sub/d.html", "<img src='../pic.png'>");
  EXPECT_EQ(pages("pic.png"), Json::array({at("Index.HTML"), at("a.html"), at("b.html")}));
}

// Text inside a comment, a script or a textarea makes no elements, so those pages do not count,
// while srcset, a style attribute and a style block do. The answer is in name order, not in the
// order of writing.
TEST_F(PagesUsing, LooksAtMarkupOnlyWhereABrowserWould) {
  dir.write("pic.png", "PNG");
  dir.write("comment.html", "<!-- <img src=pic.png> -->");
  dir.write("script.html", "<script>x = '<img src=pic.png>'</script>");
  dir.write("textarea.html", "<textarea><img src=pic.png></textarea>");
  dir.write("srcset.html", "<img srcset='pic.png 2x'>");
  dir.write("style.html", "<p style='background:url(pic.png)'>");
  dir.write("block.html", "<style>p{background:url(pic.png)}</style>");
  EXPECT_EQ(pages("pic.png"), Json::array({at("block.html"), at("srcset.html"), at("style.html")}));
}

TEST_F(PagesUsing, AnswersNothingForPagesStylesFoldersBrokenLinksAndOtherFolders) {
  // This page links to itself, the style sheet and the folder, so their empty answers come from
  // what kind of target they are.
  dir.write("index.html", "<link href=site.css><a href=index.html><a href=sub>");
  dir.write("site.css", "");
  fs::create_directory(dir / "sub");
  fs::create_symlink(dir / "gone.png", dir / "broken.png");
  // This folder is never added as a root, so its picture has no answer although a page beside it
  // uses it.
  TempFolder other;
  other.write("pic.png", "PNG");
  other.write("index.html", "<img src=pic.png>");
  for (const char* name : {"index.html", "site.css", "sub", "broken.png", "missing.png"})
    EXPECT_EQ(pages(name), Json::array()) << name;
  EXPECT_EQ(reply(app, "pages_using", Json{{"path", (other / "pic.png").string()}}), Json::array());
}

TEST_F(PagesUsing, ExaminesTheFirstFiftyPages) {
  dir.write("pic.png", "PNG");
  // Numbering from 100 keeps three digits in each name, so name order equals number order and the
  // first fifty are p100 to p149.
  for (int i = 0; i < 60; ++i) dir.write("p" + std::to_string(100 + i) + ".html", "<img src=pic.png>");
  const Json got = pages("pic.png");
  ASSERT_EQ(got.size(), 50u);
  EXPECT_EQ(got[0], at("p100.html"));
  EXPECT_EQ(got[49], at("p149.html"));
}

// Where an entry falls in the listing, as the folder lists it.
std::size_t listing_index(const fs::path& folder, const std::string& name) {
  // Reads the raw order of the file system, which need not be sorted. The dot entries take no
  // number, so index 499 is the last of the first 500 real entries.
  DIR* dir = ::opendir(folder.c_str());
  std::size_t index = 0, found = SIZE_MAX;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string entry_name = entry->d_name;
    if (entry_name == "." || entry_name == "..") continue;
    if (entry_name == name) found = index;
    ++index;
  }
  ::closedir(dir);
  return found;
}

TEST_F(PagesUsing, ReadsOnlyTheFirstFiveHundredEntries) {
  dir.write("pic.png", "PNG");
  // These hold the same markup but are not pages, so they fill the listing without entering an
  // answer. With the picture and one page the folder has 600 entries.
  for (int i = 0; i < 598; ++i) dir.write("f" + std::to_string(i) + ".txt", "<img src=pic.png>");
  bool seen_inside = false, seen_past = false;
  // Where a new name lands is up to the file system, so new names are tried until one has fallen
  // on each side of entry 500, at most 200 times.
  for (int attempt = 0; attempt < 200 && !(seen_inside && seen_past); ++attempt) {
    const std::string page = "page" + std::to_string(attempt) + ".html";
    dir.write(page, "<img src=pic.png>");
    const std::size_t index = listing_index(dir.path(), page);
    const Json got = pages("pic.png");
    if (index >= 500) {
      EXPECT_EQ(got, Json::array()) << index;
      seen_past = true;
    } else {
      EXPECT_EQ(got, Json::array({at(page)})) << index;
      seen_inside = true;
    }
    // Removed so that the next attempt again has exactly one page.
    fs::remove(dir / page);
  }
  // Some file systems may list new files early each time. The limit then went untested, which is
  // reported as a skip and not as a pass.
  if (!seen_past) GTEST_SKIP() << "the folder never listed a new page past entry 500";
}

}  // namespace
}  // namespace qb
