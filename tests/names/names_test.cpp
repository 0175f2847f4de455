/*
 * Checks how raw text is turned into a project folder name or a file stem, when a typed name is
 * refused, and when a name counts as taken. The cleaning functions and the tab comparison are
 * called directly with tables of input and result. The commands go through the dispatcher on an
 * App, and most of their answers are compared as JSON text, so key order and explicit nulls count
 * too. The last test adds a real temporary folder, whose entries take names just as open tabs do.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>

#include <gtest/gtest.h>

#include "support/dispatch_call.h"
#include "support/temp_folder.h"

#include "app.h"
#include "dispatch/dispatcher.h"
#include "project/names.h"

namespace qb {
namespace {

namespace fs = std::filesystem;

using testing::reply;

using testing::TempFolder;

// Each forbidden character becomes one dash and dashes are not merged, so `"/` after Best gives
// two. Control characters are dropped instead. A reserved device name is recognised in any letter
// case by the part before the dot, and the suffix goes at the very end: Lpt9.site becomes
// Lpt9.site-project.
TEST(CleanProjectName, Table) {
  // The limit is 60 characters, not bytes: 59 x and an é stay whole at 61 bytes. Edges are trimmed
  // after the cut too: 58 x and " . yy" are cut to 58 x and " .", which then loses the space and
  // the dot. Some literals are split because a hex escape would swallow following letters such as
  // the C of Caf, and the one with a NUL needs its length given.
  const std::pair<std::string, std::string> cases[] = {
      {"  My: \"Best\"/Site?  ", "My- -Best--Site-"},
      {".hidden", "hidden"},
      {"...", ""},
      {"aux", "aux-project"},
      {"CON", "CON-project"},
      {"Lpt9.site", "Lpt9.site-project"},
      {"console", "console"},
      {"Trip.", "Trip"},
      {"a<b>c|d*e\\f", "a-b-c-d-e-f"},
      {" . . x", "x"},
      {"\xc2\xa0" "Caf\xc3\xa9\xe3\x80\x80", "Caf\xc3\xa9"},
      // Control characters never reach a folder name, inside or at the edges.
      {"My\tSite\n", "MySite"},
      {"a\nb\x7f" "c\xc2\x85" "d", "abcd"},
      {std::string("nul\0byte", 8), "nulbyte"},
      {std::string(70, 'x'), std::string(60, 'x')},
      {std::string(58, 'x') + " . yy", std::string(58, 'x')},
      {std::string(59, 'x') + "\xc3\xa9" + "zz", std::string(59, 'x') + "\xc3\xa9"},
  };
  for (const auto& [raw, clean] : cases) EXPECT_EQ(clean_folder_name(raw), clean) << raw;
}

// Only one .html, .htm or .css ending is taken off, so page.html.html keeps its inner one and
// notes.txt stays whole. Leading dots go first, which is why "...css" leaves "css" and not an
// empty stem. A run of spaces makes one dash, but "a ! b" has two runs around a dropped sign and
// so gets two. Text with no usable letter gives an empty stem.
TEST(CleanFileName, Table) {
  const std::pair<std::string, std::string> cases[] = {
      {"My Best Page.HTML", "my-best-page"},
      {"\xc3\x84rger \xc3\xbc" "ber \xc3\x96l", "arger-uber-ol"},
      {".profile", "profile"},
      {"style.css", "style"},
      {"notes.txt", "notes.txt"},
      {"page.html.html", "page.html"},
      {"page.htm", "page"},
      {"a ! b", "a--b"},
      {"a  b", "a-b"},
      {"  Tab\tand\n line ", "tab-and-line"},
      {"Caf\xc3\xa9 \xc3\xa5", "cafe-a"},
      {"cafe\xcc\x81", "cafe"},  // a decomposed accent is dropped
      {"...css", "css"},
      {"\xe6\x97\xa5\xe6\x9c\xac", ""},
      {std::string(70, 'a') + ".html", std::string(60, 'a')},
  };
  for (const auto& [raw, stem] : cases) EXPECT_EQ(clean_file_name(raw), stem) << raw;
}

// old_name is the name the file has now. When new_name equals it, the name is accepted unchecked:
// "odd:name." passes although a closing dot is refused for "notes.".
struct CheckCase {
  std::string old_name;
  std::string new_name;
  const char* reply;
};

TEST(CheckName, AnswersThroughTheDispatcher) {
  // 251 letters and ".txt" make 255, the longest name accepted; one letter more is too long.
  const std::string b255 = std::string(251, 'a') + ".txt";
  const std::string b256 = std::string(252, 'a') + ".txt";
  // Page and style names are cleaned before they are judged, so "My Page.HTML" is accepted as
  // my-page.html while "!!.html" has nothing left and counts as empty. Other names are refused
  // instead of repaired, as " spaced .txt" shows. A bad character is reported as the first one
  // found, "/" in "x/y:z", and control characters by their code, such as U+0009.
  const CheckCase cases[] = {
      {"", "notes.txt", R"({"name":"notes.txt","problem":null})"},
      {"", "   ", R"({"name":null,"problem":{"code":"empty"}})"},
      {"", "", R"({"name":null,"problem":{"code":"empty"}})"},
      {"odd:name.", "odd:name.", R"({"name":"odd:name.","problem":null})"},
      {"", "a<b.txt", R"({"name":null,"problem":{"code":"bad_char","char":"<"}})"},
      {"", "a\tb.txt", R"({"name":null,"problem":{"code":"bad_char","char":"U+0009"}})"},
      {"", "a\xc2\x85" "b", R"({"name":null,"problem":{"code":"bad_char","char":"U+0085"}})"},
      {"", "x/y:z", R"({"name":null,"problem":{"code":"bad_char","char":"/"}})"},
      {"", "back\\slash", R"({"name":null,"problem":{"code":"bad_char","char":"\\"}})"},
      {"", "notes.", R"({"name":null,"problem":{"code":"dots"}})"},
      {"", " notes.txt", R"({"name":null,"problem":{"code":"space_edge"}})"},
      {"", "notes.txt\xe3\x80\x80", R"({"name":null,"problem":{"code":"space_edge"}})"},
      {"", b255, (R"({"name":")" + b255 + R"(","problem":null})").c_str()},
      {"", b256, R"({"name":null,"problem":{"code":"too_long"}})"},
      {"", "PRN.txt", R"({"name":null,"problem":{"code":"reserved"}})"},
      {"", "com1.css", R"({"name":null,"problem":{"code":"reserved"}})"},
      {"", "com10.txt", R"({"name":"com10.txt","problem":null})"},
      {"", ".css", R"({"name":null,"problem":{"code":"empty"}})"},
      {"", "!!.html", R"({"name":null,"problem":{"code":"empty"}})"},
      {"", "My Page.HTML", R"({"name":"my-page.html","problem":null})"},
      {"", "\xc3\x9c" "ber uns.html", R"({"name":"uber-uns.html","problem":null})"},
      {"", "nul.Css", R"({"name":null,"problem":{"code":"reserved"}})"},
      {"", " spaced .txt", R"({"name":null,"problem":{"code":"space_edge"}})"},
  };
  App app;
  for (const auto& c : cases) {
    const Json answer = reply(app, "check_name", {{"old", c.old_name}, {"new", c.new_name}});
    EXPECT_EQ(dump_json(answer), c.reply) << c.new_name;
  }
}

TEST(CleanCommands, EchoTheSequenceNumber) {
  App app;
  // The largest unsigned 64-bit number: it would come back changed if seq passed through a signed
  // integer or a double on the way.
  EXPECT_EQ(dump_json(reply(app, "clean_project_name", {{"raw", "aux"}, {"seq", 18446744073709551615ull}})),
            R"({"name":"aux-project","seq":18446744073709551615})");
  EXPECT_EQ(dump_json(reply(app, "clean_file_name", {{"raw", "My Best Page.HTML"}, {"seq", 7}})),
            R"({"stem":"my-best-page","seq":7})");
}

// Both names show the same é, once as a single code point and once as e followed by a combining
// accent. Their bytes differ, so a plain string comparison would call them different names.
const std::string kComposed = "caf\xc3\xa9.html";
const std::string kDecomposed = "cafe\xcc\x81.html";

// except excuses the file's own present name and nothing else: with index.html and INDEX.HTML both
// open, excusing the first still leaves the second in the way. Letter case is ignored beyond
// ASCII, as for Ä and ä, but ß does not match SS. A reserved name such as aux.html is not free
// even with no tabs open.
TEST(FileNameFree, TabsOnly) {
  struct Case {
    std::vector<std::string> tabs;
    std::string file;
    std::optional<std::string> except;
    bool free;
  };
  const Case cases[] = {
      {{"index.html"}, "Index.html", std::nullopt, false},
      {{"index.html"}, "Index.html", "index.html", true},
      {{"index.html", "INDEX.HTML"}, "Index.html", "index.html", false},
      {{"style.css"}, "index.html", std::nullopt, true},
      {{kComposed}, kDecomposed, std::nullopt, false},
      {{kComposed}, kDecomposed, kComposed, true},
      {{"\xc3\x84pfel.css"}, "\xc3\xa4pfel.css", std::nullopt, false},
      {{"stra\xc3\x9f" "e.html"}, "STRASSE.HTML", std::nullopt, true},
      {{}, "aux.html", std::nullopt, false},
      {{}, "page.html", "other.html", true},
  };
  for (const auto& c : cases) EXPECT_EQ(name_is_free(c.tabs, std::nullopt, c.file, c.except), c.free) << c.file;
}

TEST(FileNameFree, LooksAtTheFolderThroughTheDispatcher) {
  TempFolder dir;
  dir.write("index.html", "x");
  dir.write(kComposed, "x");
  fs::create_directory(dir.path() / "Pictures");
  fs::create_symlink(dir.path() / "nowhere", dir.path() / "dangling.css");
  // The byte 0xFF is not valid UTF-8. The listing must survive it, and the case below with U+FFFD
  // in its place must still find the name taken.
  dir.write(std::string("bad\xff.txt"), "x");

  struct Case {
    const char* file;
    Json except;
    bool free;
  };
  const Case cases[] = {
      {"INDEX.html", nullptr, false},
      {"index.html", nullptr, false},
      {"index.html", "index.html", true},  // keeping its own name
      {"Index.html", "index.html", true},  // a change of letter case only
      {"Index.html", "other.html", false},
      {kDecomposed.c_str(), nullptr, false},
      {"pictures", nullptr, false},     // folders count too
      {"dangling.css", nullptr, false},  // a link counts as itself
      {"bad\xef\xbf\xbd.txt", nullptr, false},
      {"new.html", nullptr, true},
  };
  App app;
  for (const auto& c : cases) {
    // The tab list is empty, so each answer comes from the folder alone.
    Json args = {{"tabs", Json::array()}, {"folder", dir.path().string()}, {"file", c.file}, {"except", c.except}};
    EXPECT_EQ(reply(app, "file_name_free", args), c.free) << c.file;
  }
  // A folder that cannot be listed leaves the name free.
  EXPECT_EQ(reply(app, "file_name_free",
                    {{"tabs", {"a.css"}}, {"folder", (dir.path() / "gone").string()}, {"file", "b.css"}}),
            true);
  // With a null folder only the tabs count. This call also leaves out except, which the command
  // must take as no exception.
  EXPECT_EQ(reply(app, "file_name_free", {{"tabs", {"a.css"}}, {"folder", nullptr}, {"file", "A.css"}}), false);
}

}  // namespace
}  // namespace qb
