/*
 * Checks the commands that read and write batches of files, mostly by calling them through the
 * dispatcher and once through the command-line runner. Each record in a batch succeeds or fails by
 * itself with an error code, while an ill-formed request fails the whole call. The helpers
 * `read_files` and `write_files` wrap a list into the command's arguments, expect the call as a
 * whole to succeed and return the records for closer checks. Files live in a temporary folder made
 * by each test, and written results are compared byte for byte.
 */
#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app.h"
#include "dispatch/dispatcher.h"
#include "support/dispatch_call.h"
#include "support/temp_folder.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::names_in;
using testing::read_bytes;
using testing::TempFolder;

using testing::Answer;
using testing::call;

// EXPECT does not stop the test, so the value is returned even after a failed call; callers then
// index into whatever came back.
Json read_files(App& app, std::vector<std::string> paths) {
  Answer answer = call(app, "read_files", Json{{"paths", paths}});
  EXPECT_TRUE(answer.ok);
  return answer.value;
}

TEST(ReadFiles, AnswersOneRecordPerPathInOrder) {
  App app;
  TempFolder dir;
  // CRLF line ends and a two-space indent in this text are what the style below reports as "crlf"
  // and width 2.
  const fs::path page = dir.write("index.html", "<p>\r\n  hi\r\n</p>\r\n");
  fs::create_symlink(page, dir / "link.html");
  fs::create_symlink(dir / "nowhere.html", dir / "dangling.html");
  fs::create_directory(dir / "folder");
  // A backslash is an ordinary character in a file name here, so the answer must not turn it into
  // a folder separator.
  dir.write("back\\slash.txt", "x");
  ::mkfifo((dir / "pipe.txt").c_str(), 0644);

  // The checks below go by index, so a path added here must go at the end or shift them.
  const Json got = read_files(app, {page, (dir / "missing.html").string(), dir / "folder", dir / "dangling.html",
                                    dir / "pipe.txt", (dir.path() / "." / "link.html").string(), dir / "back\\slash.txt"});
  ASSERT_EQ(got.size(), 7u);
  const std::string base = dir.path().string();
  // Comparing the dumped text pins the order of the keys as well as their values.
  EXPECT_EQ(dump_json(got[0]),
            R"({"path":")" + base + R"(/index.html","name":"index.html","text":"<p>\r\n  hi\r\n</p>\r\n","error":null,)"
            R"("style":{"bom":false,"encoding":"utf8","eol":"crlf","mixedEol":false,"finalNewline":true,)"
            R"("indent":{"tabs":false,"width":2}}})");
  EXPECT_EQ(dump_json(got[1]), R"({"path":")" + base +
                                   R"(/missing.html","name":"missing.html","text":null,"error":"cannot_read","style":null})");
  EXPECT_EQ(got[2]["error"], "cannot_read");
  EXPECT_EQ(got[2]["name"], "folder");
  EXPECT_EQ(got[3]["error"], "cannot_read");
  EXPECT_EQ(got[3]["name"], "dangling.html");
  // A dangling link has no target to name, so the record keeps the link's own path, unlike the
  // working link in `got[5]`.
  EXPECT_EQ(got[3]["path"], base + "/dangling.html");
  EXPECT_EQ(got[4]["error"], "cannot_read");  // a FIFO is refused, never read
  // A link the learner names is followed, and the answer names its target.
  EXPECT_EQ(got[5]["path"], base + "/index.html");
  EXPECT_EQ(got[5]["name"], "index.html");
  EXPECT_EQ(got[5]["error"], nullptr);
  EXPECT_EQ(got[6]["path"], base + "/back\\slash.txt");
  // The text "x" has no indentation to measure, so this width is a default that depends on the
  // kind of file.
  EXPECT_EQ(got[6]["style"]["indent"]["width"], 4);  // not a web file
}

TEST(ReadFiles, RefusesFilesOverFiveMebibytes) {
  App app;
  TempFolder dir;
  // The limit is inclusive: 5 × 1024 × 1024 = 5,242,880 bytes are read, and one byte more gives
  // "too_big" with a null text.
  const fs::path exact = dir.write("exact.txt", std::string(5'242'880, 'a'));
  const fs::path over = dir.write("over.txt", std::string(5'242'881, 'a'));
  const Json got = read_files(app, {exact, over});
  EXPECT_EQ(got[0]["error"], nullptr);
  EXPECT_EQ(got[0]["text"].get_ref<const std::string&>().size(), 5'242'880u);
  EXPECT_EQ(got[1]["error"], "too_big");
  EXPECT_EQ(got[1]["text"], nullptr);
}

TEST(ReadFiles, ReportsDecodingCodes) {
  App app;
  TempFolder dir;
  // The `s` suffix keeps the bytes after a NUL, where a plain literal would be cut. "\xFF\xFE"
  // stands apart from "a" because a hex escape would swallow that letter as another digit. After
  // its byte order mark the second file has three bytes, which cannot form whole UTF-16 units; the
  // third has 00 61, one big-endian "a".
  const Json got = read_files(app, {dir.write("nul.txt", "a\0b"s), dir.write("odd.txt", "\xFF\xFE" "a\0b"s),
                                    dir.write("be.css", "\xFE\xFF\0a"s)});
  EXPECT_EQ(got[0]["error"], "not_text");
  EXPECT_EQ(got[1]["error"], "other_encoding");
  EXPECT_EQ(got[2]["style"]["encoding"], "utf16be");
  EXPECT_EQ(got[2]["style"]["bom"], true);
  EXPECT_EQ(got[2]["text"], "a");
}

Json write_files(App& app, Json files) {
  Answer answer = call(app, "write_files", Json{{"files", std::move(files)}});
  EXPECT_TRUE(answer.ok) << dump_json(answer.value);
  return answer.value;
}

// A record may be an object or an array of values in fixed order, and an unknown key is ignored.
// The encoding name is matched exactly, so "UTF8" fails its own record while the other two are
// written.
TEST(WriteFiles, WritesEachFileInItsOwnStyle) {
  App app;
  TempFolder dir;
  const std::string a = (dir / "a.html").string(), b = (dir / "b.txt").string(), c = (dir / "c.css").string();
  const Json got = write_files(app, Json::parse(R"([
      {"path": ")" + a + R"(", "text": "x\ny\n", "eol": "crlf", "bom": true, "unknown": 1},
      [")" + b + R"(", "z\n", false, false, "utf16be", "cr"],
      {"path": ")" + c + R"(", "text": "q", "encoding": "UTF8"}])"));
  EXPECT_EQ(dump_json(got), R"([{"path":")" + a + R"(","ok":true,"error":null},{"path":")" + b +
                                R"(","ok":true,"error":null},{"path":")" + c + R"(","ok":false,"error":"cannot_write"}])");
  // The mark EF BB BF comes first, then each "\n" of the text has become CR LF.
  EXPECT_EQ(read_bytes(a), "\xEF\xBB\xBFx\r\ny\r\n");
  // "z\n" with "utf16be" and "cr" becomes FE FF, 00 7A, 00 0D. The byte order mark is written
  // although both flags in the record are false.
  EXPECT_EQ(read_bytes(b), "\xFE\xFF\0z\0\r"s);
  EXPECT_FALSE(fs::exists(c));
}

TEST(WriteFiles, MustNotExistLeavesAnExistingFileByteIdentical) {
  App app;
  TempFolder dir;
  const std::string old = "\xEF\xBB\xBF<p>mine</p>\r\n";
  const fs::path page = dir.write("index.html", old);
  const Json got = write_files(app, Json::array({{{"path", page}, {"text", "new"}, {"mustNotExist", true}}}));
  EXPECT_EQ(got[0]["ok"], false);
  EXPECT_EQ(got[0]["error"], "file_exists");
  EXPECT_EQ(read_bytes(page), old);
  // The refused write must not leave a temporary file behind either.
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"index.html"});
}

TEST(WriteFiles, DeletedFolderGivesFolderGone) {
  App app;
  TempFolder dir;
  // The folder is made and removed again so that the path is well formed and only its parent is
  // missing, which has a code of its own.
  fs::create_directory(dir / "project");
  const std::string path = (dir / "project" / "index.html").string();
  fs::remove(dir / "project");
  const Json got = write_files(app, Json::array({{{"path", path}, {"text", "x"}}, {{"path", dir.path().string() + "/"}, {"text", "x"}}}));
  EXPECT_EQ(got[0]["error"], "folder_gone");
  EXPECT_EQ(got[1]["error"], "cannot_write");  // no file name
}

TEST(WriteFiles, APathWithANulWritesNothing) {
  App app;
  TempFolder dir;
  const fs::path page = dir.write("index.html", "old");
  // Cut at the NUL, this path would name index.html.
  const std::string path = page.string() + std::string("\0.bak", 5);
  // The explicit length 5 carries the NUL and ".bak" into the string; without it the constructor
  // would stop at the NUL and add nothing.
  const Json got = write_files(app, Json::array({{{"path", path}, {"text", "new"}}}));
  EXPECT_EQ(got[0]["ok"], false);
  EXPECT_EQ(got[0]["error"], "cannot_write");
  EXPECT_EQ(read_bytes(page), "old");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"index.html"});
}

TEST(WriteFiles, KeepsTheFileMode) {
  App app;
  TempFolder dir;
  const fs::path file = dir.write("notes.txt", "old");
  ::chmod(file.c_str(), 0640);
  const Json got = write_files(app, Json::array({{{"path", file}, {"text", "new"}}}));
  EXPECT_EQ(got[0]["ok"], true);
  struct stat info;
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  // The mask drops the file-type bits that `st_mode` also holds, leaving the permissions to
  // compare with 0640.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(read_bytes(file), "new");
}

TEST(WriteFiles, BridgeRejectsIllFormedRecords) {
  App app;
  // In turn: no text, an array with a seventh value, a text that is a number, and a list that is a
  // string. Each must fail the call before a record is handled, so the answer is a message and not
  // a list.
  for (const char* files : {R"([{"path": "/tmp/x"}])", R"([["/tmp/x", "t", false, false, "", "", 7]])",
                            R"([{"path": "/tmp/x", "text": 5}])", R"("x")"}) {
    Answer answer = call(app, "write_files", Json{{"files", Json::parse(files)}});
    EXPECT_FALSE(answer.ok) << files;
    // An ASSERT, because `get_ref` below would throw on a value that is not a string.
    ASSERT_TRUE(answer.value.is_string());
    EXPECT_NE(answer.value.get_ref<const std::string&>().find("invalid"), std::string::npos)
        << answer.value.get_ref<const std::string&>();
  }
}

// The command runner prints the same records as compact JSON.
TEST(ReadFiles, ThroughTheCommandRunner) {
  TempFolder dir;
  const fs::path page = dir.write("a.css", "p {\n    color: red;\n}\n");
  // Single quotes keep the shell from touching the JSON's double quotes; this holds as long as the
  // folder's path has no single quote in it.
  const std::string command = std::string(QUILLBAY_CALL) + " read_files '{\"paths\":[\"" + page.string() + "\"]}'";
  FILE* out = ::popen(command.c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, n);
  // `pclose` gives the status of the finished command, so zero means that it ran and reported
  // success.
  EXPECT_EQ(::pclose(out), 0);
  EXPECT_EQ(text, R"([{"path":")" + page.string() + R"(","name":"a.css","text":"p {\n    color: red;\n}\n","error":null,)"
                  R"("style":{"bom":false,"encoding":"utf8","eol":"lf","mixedEol":false,"finalNewline":true,)"
                  R"("indent":{"tabs":false,"width":4}}}])" "\n");
}

}  // namespace
}  // namespace qb
