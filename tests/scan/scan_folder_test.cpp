#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scan_support.h"

namespace qb {
namespace {

using namespace scan_test;

Json scan(const fs::path& picked) {
  App app;
  Answer answer = call(app, "scan_folder", {{"picked", picked.native()}});
  EXPECT_TRUE(answer.ok);
  return answer.value;
}

std::vector<std::string> names(const Json& files) {
  std::vector<std::string> out;
  for (const Json& file : files) out.push_back(file["name"].get<std::string>() + (file["picked"].get<bool>() ? "*" : ""));
  return out;
}

// A folder of `count` entries: the picked page, one more page, and plain
// text files (which are taken but never looked at).
void fill_entries(const TempFolder& dir, int count) {
  write_file(dir / "index.html", "<p>hi</p>");
  write_file(dir / "about.html", "");
  for (int i = 2; i < count; ++i) write_file(dir / ("note" + std::to_string(i) + ".txt"), "");
}

TEST(ScanFolder, ListsTwoThousandEntriesButNotOneMore) {
  for (int entries : {2000, 2001}) {
    TempFolder dir;
    fill_entries(dir, entries);
    const Counts before = counts();
    const Json result = scan(dir / "index.html");
    const bool too_big = entries == 2001;
    EXPECT_EQ(result["tooBig"], too_big) << entries;
    EXPECT_EQ(result["isProject"], !too_big) << entries;
    EXPECT_EQ(result["files"].size(), too_big ? 0u : 2u) << entries;
    EXPECT_EQ(since(before).entries, 2000u) << entries;
  }
}

TEST(ScanFolder, KeepsTwentyWebFilesAndStopsAtTheTwentyFirst) {
  for (int web : {20, 21}) {
    TempFolder dir;
    write_file(dir / "page.html", "");
    for (int i = 1; i < web; ++i) write_file(dir / ("s" + std::to_string(i) + ".css"), "");
    const Json result = scan(dir / "page.html");
    const bool stopped = web == 21;
    EXPECT_EQ(result["stoppedEarly"], stopped) << web;
    EXPECT_EQ(result["isProject"], !stopped) << web;
    EXPECT_FALSE(result["refused"]) << web;
    ASSERT_EQ(result["files"].size(), stopped ? 0u : 20u) << web;
    if (!stopped) {
      EXPECT_EQ(result["files"][0]["name"], "page.html");
    }
  }
}

TEST(ScanFolder, AnswersAProjectInOpenOrder) {
  TempFolder dir;
  for (const char* name : {"b.css", "Index.HTML", "index.html", "Z.html", "A.css", "notes.txt", ".hidden.html"})
    write_file(dir / name, "");
  fs::create_directory(dir / "sub.html");
  const Json result = scan(dir / "index.html");
  EXPECT_TRUE(result["isProject"]);
  EXPECT_EQ(result["folder"], dir.path().native());
  EXPECT_EQ(result["folderName"], dir.path().filename().native());
  // Only the exact name is the picked file: Index.HTML is another file here.
  EXPECT_EQ(names(result["files"]), (std::vector<std::string>{"index.html*", "Index.HTML", "Z.html", "A.css", "b.css"}));
  EXPECT_EQ(result["files"][1]["path"], (dir / "Index.HTML").native());
  EXPECT_EQ(result["files"][3]["kind"], "css");
  EXPECT_EQ(result["linkedCss"], Json::array());
}

TEST(ScanFolder, RefusesWhatCannotBeScanned) {
  TempFolder dir;
  write_file(dir / "notes.txt", "x");
  write_file(dir / "a.html", "");
  fs::create_directory(dir / "site.html");
  struct Case {
    fs::path picked;
    bool refused;
    std::string folder;
  } cases[] = {
      {dir / "missing.html", true, dir.path().native()},
      {dir.path() / "nowhere" / "x.html/", true, (dir / "nowhere").native()},
      {dir / "site.html", true, dir.path().native()},
      {dir / "notes.txt", false, dir.path().native()},
      {"/", true, ""},
  };
  for (const Case& c : cases) {
    const Json result = scan(c.picked);
    EXPECT_EQ(result["refused"], c.refused) << c.picked;
    EXPECT_EQ(result["folder"], c.folder) << c.picked;
    EXPECT_FALSE(result["isProject"]) << c.picked;
    EXPECT_EQ(result["files"], Json::array()) << c.picked;
    EXPECT_EQ(result["linkedCss"], Json::array()) << c.picked;
  }
}

// A dot-named page is never listed with its folder, so its links are what
// the scan reports; the table of hrefs shows which names count.
TEST(ScanFolder, LinkedStyleFilesOfALonePage) {
  TempFolder dir;
  for (const char* name : {"style.css", "a.css", "b.css", "c.css", "d.css", "e.css", "page.js", "css/site.css"})
    write_file(dir / name, "");
  fs::create_directory(dir / "dir.css");
  fs::create_symlink("gone.css", dir / "dangling.css");
  const char* hrefs[] = {
      "style.css?v=2",  // kept as style.css
      "./style.css",    // a path, skipped
      "STYLE.css",      // the same name again
      "css/site.css", "../a.css", "http://example.com/a.css", "c:x.css", "missing.css", "dir.css", "dangling.css",
      "page.js",        // not a style file
      " a.css#top ",    // kept as a.css
      "b.css", "c.css", "d.css",
      "e.css",          // the sixth
  };
  std::string page;
  for (const char* href : hrefs) page += std::string("<link rel=\"stylesheet\" href=\"") + href + "\">\n";
  write_file(dir / ".page.html", page);

  const Counts before = counts();
  const Json result = scan(dir / ".page.html");
  EXPECT_FALSE(result["isProject"]);
  EXPECT_FALSE(result["refused"]);
  EXPECT_EQ(names(result["linkedCss"]), (std::vector<std::string>{"style.css", "a.css", "b.css", "c.css", "d.css"}));
  EXPECT_EQ(result["linkedCss"][0]["path"], (dir / "style.css").native());
  EXPECT_EQ(result["linkedCss"][0]["kind"], "css");
  // No listing; one stat of the page, then one per name looked for on disk.
  EXPECT_EQ(since(before), (Counts{0, 0, 1 + 8}));
}

TEST(ScanFolder, SpecialFilesAreSkippedAndNeverRead) {
  TempFolder dir;
  write_file(dir / "a.html", "");
  write_file(dir / "b.css", "");
  make_fifo(dir / "pipe.html");
  const Json listed = scan(dir / "a.html");
  EXPECT_EQ(names(listed["files"]), (std::vector<std::string>{"a.html*", "b.css"}));

  // Picking the FIFO itself answers without blocking on it.
  const Json picked = scan(dir / "pipe.html");
  EXPECT_FALSE(picked["isProject"]);
  EXPECT_EQ(picked["linkedCss"], Json::array());
}

// A link counts as a file only when it leads to a file of the same folder:
// one leading out (as a downloaded template can hold) would make a project of
// the folder it leads to.
TEST(ScanFolder, LinksToFilesCountAsFilesOnlyInsideTheFolder) {
  TempFolder dir;
  write_file(dir / "private" / "notes.css", "");
  write_file(dir / "site" / "a.html", "");
  write_file(dir / "site" / "base.css", "");
  write_file(dir / "site" / "deeper" / "inner.css", "");
  fs::create_symlink("../private/notes.css", dir / "site" / "style.css");
  fs::create_symlink(dir / "private" / "notes.css", dir / "site" / "absolute.css");
  fs::create_symlink("base.css", dir / "site" / "theme.css");
  fs::create_symlink("deeper/inner.css", dir / "site" / "sub.css");
  fs::create_symlink("../site/base.css", dir / "site" / "round.css");
  fs::create_symlink(dir / "nowhere.css", dir / "site" / "c.css");
  const Json result = scan(dir / "site" / "a.html");
  EXPECT_EQ(names(result["files"]), (std::vector<std::string>{"a.html*", "base.css", "round.css", "theme.css"}));
  for (const Json& file : result["files"]) EXPECT_EQ(file["path"].get<std::string>().find("private"), std::string::npos);
}

// Only entries that are files themselves or links to files are kept, and
// only names that can come back from the page unchanged.
TEST(ScanFolder, KeepsOnlyFilesWithTextNames) {
  TempFolder dir;
  write_file(dir / "site" / "a.html", "");
  write_file(dir / "site" / "B.CSS", "");
  write_file(dir / "site" / "caf\xC3\xA9.html", "");
  write_file(dir / "site" / "bad\xFF.html", "");
  write_file(dir / "site" / "x.html.txt", "");
  write_file(dir / "site" / ".css", "");
  fs::create_directory(dir / "real.html");
  fs::create_symlink(dir / "real.html", dir / "site" / "folder-link.html");
  make_fifo(dir / "site" / "pipe.css");
  const Json result = scan(dir / "site" / "a.html");
  EXPECT_EQ(names(result["files"]), (std::vector<std::string>{"a.html*", "caf\xC3\xA9.html", "B.CSS"}));
}

}  // namespace
}  // namespace qb
