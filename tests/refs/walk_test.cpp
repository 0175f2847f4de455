/*
 * Drives the find_references command through a real App and checks which files it reports, at what
 * offsets, and with what size and hash. The Walk fixture registers a temporary folder as a root
 * before a test body runs, because an unregistered root yields no results; find_logo() then asks
 * for uses of that folder's logo.png. Disk files and texts sent in `open` share one result list,
 * where an open text replaces the disk file at the same path. The WalkNone tests turn the walk
 * off, so results come from the sent texts alone and no root is registered.
 */
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app.h"
#include "files/fingerprint.h"
#include "files/fs_counters.h"
#include "refs_support.h"
#include "support/temp_folder.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using testing::reply;
using testing::TempFolder;

// The leading slash makes this a path from the root, so the same text refers to the root's
// logo.png from a folder at any depth.
constexpr const char* kUses = "<img src=\"/logo.png\">";

// The new name is fixed, which is why the expected newText values in these tests all read
// mark.png.
Json find(App& app, const std::string& root, const std::string& target, Json open = Json::array(), bool walk = true) {
  return reply(app, "find_references",
               Json{{"root", root}, {"target", target}, {"newName", "mark.png"}, {"open", open}, {"walk", walk}});
}

std::vector<std::string> paths_of(const Json& got) {
  std::vector<std::string> out;
  for (const Json& file : got["files"]) out.push_back(file["path"]);
  return out;
}

class Walk : public ::testing::Test {
 protected:
  void SetUp() override { reply(app, "add_root", Json{{"folder", dir.path().string()}}); }
  std::string at(const std::string& name) const { return (dir.path() / name).string(); }
  Json find_logo(Json open = Json::array()) { return find(app, dir.path().string(), at("logo.png"), open); }

  App app;
  TempFolder dir;
};

TEST_F(Walk, ReportsDiskFilesWithTheirRawSizeAndHash) {
  // The CRLF line ends matter: "<p>" and its line end take 5 bytes and "<img src='" takes 10, so
  // the span starts at byte 15 of the file but at 10 within its line.
  const std::string page = "<p>\r\n<img src='logo.png'>\r\n";
  dir.write("index.html", page);
  dir.write("css/site.css", "a{b:url(../logo.png)}");
  dir.write("css/other.css", "a{b:url(logo.png)}");  // names css/logo.png
  const Json got = find_logo();
  // The whole answer is compared as text, so key order and file order are pinned too: the root's
  // own page comes before the one in css.
  EXPECT_EQ(dump_json(got),
            R"({"files":[{"path":")" + at("index.html") + R"(","open":false,"size":)" + std::to_string(page.size()) +
                R"(,"hash":")" + file_fingerprint(page) +
                R"(","spans":[{"line":2,"from":15,"to":23,"oldText":"logo.png","newText":"mark.png",)"
                R"("lineText":"<img src='logo.png'>","lineFrom":10,"lineTo":18}]},)"
                R"({"path":")" + at("css/site.css") + R"(","open":false,"size":21,"hash":")" +
                file_fingerprint(std::string_view("a{b:url(../logo.png)}")) +
                R"(","spans":[{"line":1,"from":11,"to":19,"oldText":"logo.png","newText":"mark.png",)"
                R"("lineText":"a{b:url(../logo.png)}","lineFrom":11,"lineTo":19}]}],"capped":false})");
}

TEST_F(Walk, DecodesUtf16FilesAndCountsBytesOfTheDecodedText) {
  // The explicit lengths keep the NUL bytes, which would otherwise end the string. The 36 bytes
  // are 18 UTF-16 units after the two-byte mark.
  const std::string utf16 = std::string("\xFF\xFE", 2) + std::string("\xE9\0<\0a\0 \0h\0r\0e\0f\0=\0l\0o\0g\0o\0.\0p\0n\0g\0>\0", 36);
  dir.write("page.html", utf16);
  const Json got = find_logo();
  ASSERT_EQ(got["files"].size(), 1u);
  // Size and hash describe the 38 raw bytes on disk, while the span offsets below belong to the
  // decoded text.
  EXPECT_EQ(got["files"][0]["size"], utf16.size());
  EXPECT_EQ(got["files"][0]["hash"], file_fingerprint(utf16));
  EXPECT_EQ(got["files"][0]["spans"][0]["from"], 2 + 8);  // é is two bytes of UTF-8
}

TEST_F(Walk, FindsEscapedAndMarkedNamesThatTheQuickLookCannotRuleOut) {
  dir.write("escaped.html", "<img src='%6Cogo.png'>");
  // The literal is split because the "a" that follows would otherwise be read as a further hex
  // digit of \xBF.
  dir.write("marked.css", "\xEF\xBB\xBF" "a{b:url(logo.png)}");
  dir.write("other.html", "<img src='LOGO.png'>");
  const Json got = find_logo();
  ASSERT_EQ(paths_of(got), (std::vector<std::string>{at("escaped.html"), at("marked.css")}));
  EXPECT_EQ(got["files"][0]["spans"][0]["oldText"], "%6Cogo.png");
  EXPECT_EQ(got["files"][0]["spans"][0]["newText"], "mark.png");
  // "a{b:url(" is 8 bytes, so offsets start after the three-byte mark, not at the start of the
  // file.
  EXPECT_EQ(got["files"][1]["spans"][0]["from"], 8);
}

TEST_F(Walk, ReadsAtMostTwoThousandFiles) {
  // Numbering from 10000 gives 2000 distinct names, which exactly fills the limit; `capped` must
  // stay false until a further file is left out.
  for (int i = 0; i < 2000; ++i) dir.write("f/" + std::to_string(10000 + i) + ".html", kUses);
  Json got = find_logo();
  EXPECT_EQ(got["files"].size(), 2000u);
  EXPECT_EQ(got["capped"], false);
  dir.write("f/20000.html", kUses);
  got = find_logo();
  EXPECT_EQ(got["files"].size(), 2000u);
  EXPECT_EQ(got["capped"], true);
}

TEST_F(Walk, SkipsFilesOverFiveMebibytes) {
  // The rule is 18 bytes long, so padding to 5'242'880 gives exactly 5 * 1024 * 1024 bytes, the
  // largest size still read. The next file is one byte longer.
  dir.write("exact.css", std::string("a{b:url(logo.png)}") + std::string(5'242'880 - 18, ' '));
  dir.write("over.css", std::string("a{b:url(logo.png)}") + std::string(5'242'881 - 18, ' '));
  EXPECT_EQ(paths_of(find_logo()), std::vector<std::string>{at("exact.css")});
}

// Apart from the two expected files, each entry here would show up as an extra result, or block
// the walk, if its rule were dropped. The extension check ignores case, as upper.SCSS shows, but
// .sass is not among the scanned kinds.
TEST_F(Walk, KeepsToSixLevelsAndSkipsHiddenFoldersModulesLinksAndOtherFiles) {
  dir.write("1/2/3/4/5/6/six.html", kUses);
  dir.write("1/2/3/4/5/6/7/seven.html", kUses);
  dir.write(".git/hidden.html", kUses);
  dir.write("node_modules/x/dep.js", "import '/logo.png'");
  dir.write("style.sass", "a\n  b: url(/logo.png)");
  dir.write("upper.SCSS", "a{b:url(/logo.png)}");
  dir.write("notes.txt", kUses);
  // This file lies beside the temporary folder, not in it, so the test has to remove it itself at
  // the end. It carries the folder's name to keep it distinct from other runs.
  const fs::path outside = dir.write("../" + dir.path().filename().string() + "-outside.html", kUses);
  fs::create_symlink(outside, dir / "link.html");
  fs::create_directory_symlink(dir / "1", dir / "linked");
  ::mkfifo((dir / "pipe.html").c_str(), 0644);
  // The file in the root is listed before the one six folders down, although "1" sorts before "u".
  EXPECT_EQ(paths_of(find_logo()), (std::vector<std::string>{at("upper.SCSS"), at("1/2/3/4/5/6/six.html")}));
  fs::remove(outside);
}

// The two names differ only in case, so this test needs a file system that keeps them apart.
TEST_F(Walk, AnOpenTextStandsForItsFileOnlyAtTheSamePath) {
  dir.write("index.html", "<img src=logo.png>");
  dir.write("Index.html", "<img src=logo.png>");
  const std::string editor = "\xF0\x9F\x98\x80<img src=logo.png><img src=logo.png>";
  // Entries may be pairs or objects. The second one repeats a path and is ignored, since the first
  // text given wins; the last two are dropped for lying outside the root and for not being a
  // scanned kind of file.
  Json open = Json::array({Json::array({at("index.html"), editor}), Json{{"path", at("index.html")}, {"text", "x"}},
                           Json::array({"/elsewhere/a.html", editor}), Json::array({at("notes.txt"), editor})});
  const Json got = find_logo(open);
  // The open text comes first, although plain byte order would put "Index.html" ahead.
  ASSERT_EQ(paths_of(got), (std::vector<std::string>{at("index.html"), at("Index.html")}));
  const Json& first = got["files"][0];
  EXPECT_EQ(first["open"], true);
  EXPECT_EQ(first["size"], editor.size());
  EXPECT_EQ(first["hash"], file_fingerprint(editor));
  EXPECT_EQ(first["spans"].size(), 2u);
  // Offsets in an open text count UTF-16 units: the emoji is 2 units, though 4 bytes, and "<img
  // src=" adds 9. The size above is still in bytes.
  EXPECT_EQ(first["spans"][0]["from"], 2 + 9);
  EXPECT_EQ(got["files"][1]["open"], false);
}

TEST_F(Walk, FindsNothingForARootThatWasNeverRegistered) {
  TempFolder other;
  other.write("index.html", "<img src=logo.png>");
  // Even a text handed over directly is not scanned when its root is unknown.
  Json open = Json::array({Json::array({(other / "a.html").string(), "<img src=logo.png>"})});
  const Json got = find(app, other.path().string(), (other / "logo.png").string(), open);
  EXPECT_EQ(dump_json(got), R"({"files":[],"capped":false})");
  // With a registered root, a target that is the root itself, or that lies outside it, still
  // matches nothing.
  EXPECT_EQ(dump_json(find(app, dir.path().string(), dir.path().string())), R"({"files":[],"capped":false})");
  EXPECT_EQ(dump_json(find(app, dir.path().string(), "/elsewhere/logo.png")), R"({"files":[],"capped":false})");
}

TEST(WalkNone, ScansOnlyTheGivenTextsAndTouchesNoDisk) {
  App app;
  // A folder where a probing walk would have looked: it must never be listed.
  const fs::path planted = fs::temp_directory_path() / ("quillbay-no-folder-" + std::to_string(::getpid()));
  fs::create_directories(planted);
  std::ofstream(planted / "index.html") << "<link href=style.css>";
  // The counters are shared by the whole process, so they are cleared after the planting and just
  // before the calls under test.
  FS_READ_DIRS = 0;
  FS_ENTRIES_READ = 0;
  FS_STATS = 0;

  const std::string page = "<link rel=stylesheet href=\"style.css\">";
  // The second page belongs to another project: its "/style.css" means p2's file, and its path is
  // outside the root p1.
  const Json open = Json::array({Json::array({"__new/p1/index.html", page}),
                                 Json::array({"__new/p2/index.html", "<link href=/style.css>"})});
  auto find_in = [&](const std::string& target) { return find(app, "__new/p1", target, open, false); };
  const Json got = find_in("__new/p1/style.css");
  EXPECT_EQ(dump_json(got), R"({"files":[{"path":"__new/p1/index.html","open":true,"size":)" +
                                std::to_string(page.size()) + R"(,"hash":")" + file_fingerprint(page) +
                                R"(","spans":[{"line":1,"from":27,"to":36,"oldText":"style.css","newText":"mark.png",)"
                                R"("lineText":"<link rel=stylesheet href=\"style.css\">","lineFrom":27,"lineTo":36}]}],)"
                                R"("capped":false})");
  // None of these names a file below the root: the root with and without a slash, a path in other
  // letter case, and a file of p2.
  for (const char* target : {"__new/p1", "__new/p1/", "__NEW/p1/x.css", "__new/p2/style.css"})
    EXPECT_EQ(dump_json(find_in(target)), R"({"files":[],"capped":false})") << target;
  EXPECT_EQ(FS_READ_DIRS.load(), 0u);
  EXPECT_EQ(FS_ENTRIES_READ.load(), 0u);
  EXPECT_EQ(FS_STATS.load(), 0u);
  fs::remove_all(planted);
}

TEST(WalkNone, AnOpenTextWhosePathHoldsANulIsNotScanned) {
  App app;
  // The NUL is added as a std::string because inside a literal it would cut the path short,
  // leaving an ordinary a.html.
  const Json open = Json::array({Json::array({"__new/p/a.html" + std::string(1, '\0') + "x", "<img src=logo.png>"})});
  EXPECT_EQ(dump_json(find(app, "__new/p", "__new/p/logo.png", open, false)), R"({"files":[],"capped":false})");
}

TEST(WalkNone, TwoTextsWithOnePathGiveOneResult) {
  App app;
  const Json open = Json::array({Json::array({"__new/p/a.html", "<img src=logo.png>"}),
                                 Json::array({"__new/p/a.html", "<img src=logo.png><img src=logo.png>"})});
  const Json got = find(app, "__new/p", "__new/p/logo.png", open, false);
  ASSERT_EQ(got["files"].size(), 1u);
  EXPECT_EQ(got["files"][0]["path"], "__new/p/a.html");
  // The first text has one use and the second has two, so a count of 1 shows that the first was
  // kept.
  EXPECT_EQ(got["files"][0]["spans"].size(), 1u);
}

}  // namespace
}  // namespace qb
