/*
 * Takes references through their whole life on real files: find_references yields spans,
 * plan_entry turns them into a plan, rewrite_references edits the files, and restore_references
 * puts the earlier bytes back. The order matters, because each step carries the size and hash that
 * the one before reported, and a file that no longer matches them is answered with changed_on_disk
 * and left alone. The app keeps the bytes from before a rewrite until forget_rewrites or a newer
 * rewrite, so one App must serve the whole sequence. Problems with one file come back as an error
 * in its record, while a malformed plan fails the whole call. The last test calls rewrite_files
 * directly to inject a write failure.
 */
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app.h"
#include "files/fingerprint.h"
#include "files/text_codec.h"
#include "refs/rewrite_plan.h"
#include "refs_support.h"
#include "support/temp_folder.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using testing::call;
using testing::read_bytes;
using testing::reply;
using testing::TempFolder;

std::string encoded(std::string_view text, bool bom, std::string_view encoding) {
  auto bytes = encode_text(text, bom, encoding, "lf");
  // EXPECT is used because the ASSERT macros return without a value, which a function returning a
  // string can't do.
  EXPECT_TRUE(bytes.ok());
  return std::string(as_chars(*bytes));
}

// A plan entry made from one file of a find_references reply.
Json plan_entry(const Json& file) {
  // Spans are rebuilt with the four fields an edit needs, leaving out those for display such as
  // line and lineText. Size and hash are copied as found, so the plan stays tied to the file as it
  // was at that moment.
  Json spans = Json::array();
  for (const Json& span : file["spans"])
    spans.push_back(Json{{"from", span["from"]}, {"to", span["to"]}, {"oldText", span["oldText"]},
                         {"newText", span["newText"]}});
  return Json{{"path", file["path"]}, {"open", file["open"]}, {"size", file["size"]}, {"hash", file["hash"]},
              {"spans", spans}};
}

class Rewrite : public ::testing::Test {
 protected:
  // The whole temporary folder is the root, so refusals in these tests come from the state of a
  // file and not from its place.
  void SetUp() override { reply(app, "add_root", Json{{"folder", dir.path().string()}}); }
  std::string at(const std::string& name) const { return (dir / name).string(); }

  // The search goes by name: most tests never create logo.png and still get their references.
  // Texts passed in open stand for tabs in the editor.
  Json find(Json open = Json::array()) {
    return reply(app, "find_references", Json{{"root", dir.path().string()}, {"target", at("logo.png")},
                                              {"newName", "mark.png"}, {"open", open}, {"walk", true}});
  }
  Json plan_of(const Json& found) {
    Json plan = Json::array();
    for (const Json& file : found["files"]) plan.push_back(plan_entry(file));
    return plan;
  }
  Json rewrite(const Json& plan) { return reply(app, "rewrite_references", Json{{"plan", plan}}); }
  // With check true the files keep their rewritten bytes and the reply only tells whether a
  // restore would work; with false they are put back.
  Json restore(const Json& files, bool check) {
    return reply(app, "restore_references", Json{{"files", files}, {"check", check}});
  }
  // The WrittenFile records of a rewrite's reply.
  static Json written_of(const Json& records) {
    // The kept size and hash describe the bytes after the rewrite, which is what restore compares
    // with the disk before it replaces them.
    Json out = Json::array();
    for (const Json& r : records) out.push_back(Json{{"path", r["path"]}, {"size", r["size"]}, {"hash", r["hash"]}});
    return out;
  }

  App app;
  TempFolder dir;
};

TEST_F(Rewrite, ClosedFilesKeepEncodingMarkAndEveryLineEnding) {
  struct Case {
    const char* name;
    std::string before, after;
  } cases[] = {
      {"utf16le.html", encoded("a\r\n<img src=logo.png>\r\n", true, "utf16le"),
       encoded("a\r\n<img src=mark.png>\r\n", true, "utf16le")},
      {"utf16be.html", encoded("<img src=logo.png>\n", true, "utf16be"),
       encoded("<img src=mark.png>\n", true, "utf16be")},
      {"bom.html", "\xEF\xBB\xBF<img src=logo.png>\n", "\xEF\xBB\xBF<img src=mark.png>\n"},
      {"mixed.css", "a{}\r\nb{}\nc{b:url(logo.png)}\rd{}\r\n", "a{}\r\nb{}\nc{b:url(mark.png)}\rd{}\r\n"},
      {"cr.css", "a{}\rc{b:url(logo.png)}\r", "a{}\rc{b:url(mark.png)}\r"},
      {"no_final_newline.js", "import './logo.png'", "import './mark.png'"},
      {"accent.html", "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80<img src=logo.png>", "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80<img src=mark.png>"},
  };
  for (const Case& c : cases) dir.write(c.name, c.before);
  const Json records = rewrite(plan_of(find()));
  // Each file holds one reference, so a missing record means an encoding or line ending hid it
  // from the search.
  ASSERT_EQ(records.size(), std::size(cases));
  for (const Json& r : records) EXPECT_EQ(r["ok"], true) << dump_json(r);
  for (const Case& c : cases) EXPECT_EQ(read_bytes(dir / c.name), c.after) << c.name;
  const std::string after = cases[0].after;
  // Records come in name order (accent, bom, cr, mixed), so number 3 is mixed.css, which also sits
  // at index 3 of the cases. The dump is compared as text, which fixes the order of the keys too;
  // text is null because no tab was open.
  EXPECT_EQ(dump_json(records[3]), R"({"path":")" + at("mixed.css") + R"(","ok":true,"error":null,"size":)" +
                                       std::to_string(cases[3].after.size()) + R"(,"hash":")" +
                                       file_fingerprint(cases[3].after) + R"(","text":null})");
}

TEST_F(Rewrite, AnOpenTabWithLfKeepsTheDiskCrLf) {
  dir.write("index.html", "<p>\r\n<img src=logo.png>\r\n<p>\n");
  // The tab holds LF only, so the name starts at 13 here but at 14 on disk, after the extra CR.
  // The edit has to be carried over to the disk's own text, where the first two lines keep CRLF
  // and the last keeps its lone LF.
  const std::string tab = "<p>\n<img src=logo.png>\n<p>\n";
  const Json found = find(Json::array({Json::array({at("index.html"), tab})}));
  Json entry = plan_entry(found["files"][0]);
  entry["text"] = tab;
  entry["eol"] = "lf";
  const Json records = rewrite(Json::array({entry}));
  EXPECT_EQ(records[0]["ok"], true) << dump_json(records);
  EXPECT_EQ(records[0]["text"], "<p>\n<img src=mark.png>\n<p>\n");
  EXPECT_EQ(read_bytes(dir / "index.html"), "<p>\r\n<img src=mark.png>\r\n<p>\n");
}

TEST_F(Rewrite, LeavesFilesThatNoLongerFitAndWritesTheRest) {
  const std::string page = "<img src=logo.png>";
  for (const char* name : {"locked.html", "grown.html", "utf16.html", "no_text.html", "ok.html", "link.html", "pipe.html"})
    dir.write(name, page);
  dir.write("utf16.html", encoded(page, true, "utf16le"));
  fs::remove(dir / "link.html");
  fs::remove(dir / "pipe.html");
  const Json plan = plan_of(find());
  // Seven names were written and two removed again, which leaves locked, grown, utf16, no_text and
  // ok.
  ASSERT_EQ(plan.size(), 5u);
  // The link and the pipe appear only after the search, so their entries are made by hand below.
  // Opening a pipe for reading normally blocks until a writer comes, so the rewrite must recognise
  // it without waiting.
  fs::create_symlink(dir / "ok.html", dir / "link.html");
  ::mkfifo((dir / "pipe.html").c_str(), 0644);
  ::chmod((dir / "locked.html").c_str(), 0444);
  // One added space makes the size 19 instead of the planned 18, although the reference itself
  // hasn't moved.
  dir.write("grown.html", page + " ");

  Json entries = Json::array();
  for (Json entry : plan) {
    const std::string path = entry["path"];
    if (path == at("utf16.html")) {  // the tab says utf8 while the disk holds UTF-16
      entry["open"] = true;
      entry["text"] = page;
      entry["size"] = page.size();
      entry["hash"] = file_fingerprint(page);
      entry["encoding"] = "utf8";
      // The span is counted in the tab's text: "<img src=" takes 9 characters and "logo.png" 8
      // more, which gives 9 to 17. Size and hash above also describe that text, so the entry
      // agrees with itself and only the disk disagrees.
      entry["spans"][0]["from"] = 9;
      entry["spans"][0]["to"] = 17;
    }
    // An open entry needs the tab's text to edit; without it the file is answered with
    // cannot_write and not touched.
    if (path == at("no_text.html")) entry["open"] = true;
    entries.push_back(entry);
  }
  // Borrowing a found entry and swapping only its path gives a well-formed entry, so the refusal
  // is due to what lies at that path.
  Json link = plan_entry(find()["files"][0]);
  link["path"] = at("link.html");
  entries.push_back(link);
  link["path"] = at("pipe.html");
  entries.push_back(link);

  const Json records = rewrite(entries);
  // Keyed by file name, the checks don't depend on the order of the records. A null error means
  // the file was written.
  std::map<std::string, Json> by_name;
  for (const Json& r : records) by_name[fs::path(r["path"].get<std::string>()).filename()] = r["error"];
  EXPECT_EQ(by_name["locked.html"], "read_only");
  EXPECT_EQ(by_name["grown.html"], "changed_on_disk");
  EXPECT_EQ(by_name["utf16.html"], "changed_on_disk");
  EXPECT_EQ(by_name["no_text.html"], "cannot_write");
  EXPECT_EQ(by_name["ok.html"], nullptr);
  EXPECT_EQ(by_name["link.html"], "cannot_write");
  EXPECT_EQ(by_name["pipe.html"], "cannot_write");
  EXPECT_EQ(read_bytes(dir / "locked.html"), page);
  EXPECT_EQ(read_bytes(dir / "grown.html"), page + " ");
  EXPECT_EQ(read_bytes(dir / "utf16.html"), encoded(page, true, "utf16le"));
  EXPECT_EQ(read_bytes(dir / "no_text.html"), page);
  EXPECT_EQ(read_bytes(dir / "ok.html"), "<img src=mark.png>");
}

TEST_F(Rewrite, AFileLargerThanAnyPlanIsChangedAndNotRead) {
  dir.write("big.css", "a{b:url(logo.png)}");
  Json plan = plan_of(find());
  // The padding follows the old text, so the name still sits at 8 to 16 and the span alone would
  // seem to fit. The planned size is 18 while the disk now holds 5,242,898 bytes.
  dir.write("big.css", "a{b:url(logo.png)}" + std::string(5'242'880, ' '));
  plan[0]["open"] = true;
  plan[0]["text"] = "a{b:url(logo.png)}";
  EXPECT_EQ(rewrite(plan)[0]["error"], "changed_on_disk");
}

TEST_F(Rewrite, TheSameTextWritesNothingButKeepsTheBytes) {
  const fs::path page = dir.write("index.html", "<img src=logo.png>");
  Json plan = plan_of(find());
  // Old and new text are now equal, so the edit yields exactly the bytes that are there.
  plan[0]["spans"][0]["newText"] = "logo.png";
  struct stat before {}, after {};
  ::stat(page.c_str(), &before);
  ::usleep(20'000);
  const Json records = rewrite(plan);
  ::stat(page.c_str(), &after);
  EXPECT_EQ(records[0]["ok"], true);
  EXPECT_EQ(records[0]["size"], 18);
  EXPECT_EQ(records[0]["hash"], file_fingerprint(std::string_view("<img src=logo.png>")));
  // Writing a new file and moving it into place would change the inode, and writing in place would
  // change the time. Both staying equal shows that nothing was written; the pause before the
  // rewrite makes a new time stand out.
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
  // A file that needed no write still counts as rewritten, so its record can be restored like the
  // others.
  EXPECT_EQ(restore(written_of(records), false)[0]["ok"], true);
  EXPECT_EQ(read_bytes(page), "<img src=logo.png>");
}

TEST_F(Rewrite, FindRewriteCheckRestoreGivesTheOriginalBytes) {
  const std::string a = encoded("x\r\n<img src=logo.png>\r\n", true, "utf16le");
  const std::string b = "a{b:url(logo.png)}\r\n";
  dir.write("a.html", a);
  dir.write("b.css", b);
  dir.write("logo.png", "PNG");
  const Json records = rewrite(plan_of(find()));
  const Json written = written_of(records);
  EXPECT_EQ(dump_json(restore(written, true)),
            R"([{"path":")" + at("a.html") + R"(","ok":true,"error":null},{"path":")" + at("b.css") +
                R"(","ok":true,"error":null}])");
  // The check before this must not have put anything back yet.
  EXPECT_NE(read_bytes(dir / "a.html"), a);
  const Json restored = restore(written, false);
  for (const Json& r : restored) EXPECT_EQ(r["ok"], true);
  EXPECT_EQ(read_bytes(dir / "a.html"), a);
  EXPECT_EQ(read_bytes(dir / "b.css"), b);
  // The disk holds the original bytes again, which don't match the size and hash of the rewritten
  // ones, so the same records can't be restored twice.
  EXPECT_EQ(restore(written, true)[0]["error"], "changed_on_disk");

  // The file whose name changed is found under its new name and put back
  // where it is now.
  const Json moved = rewrite(plan_of(find()));
  fs::rename(dir / "b.css", dir / "c.css");
  Json at_old = written_of(moved);
  // The path stays b.css, the name under which the earlier bytes were kept, while at says where
  // the file is now.
  at_old[1]["at"] = at("c.css");
  EXPECT_EQ(restore(at_old, false)[1]["ok"], true);
  EXPECT_EQ(read_bytes(dir / "c.css"), b);

  // A read-only destination is not written.
  const Json again = rewrite(plan_of(find()));
  ::chmod((dir / "a.html").c_str(), 0444);
  EXPECT_EQ(restore(written_of(again), false)[0]["error"], "read_only");

  EXPECT_EQ(reply(app, "forget_rewrites"), nullptr);
  // The file still holds its rewritten bytes, but the earlier ones were dropped, so there is
  // nothing to put back. Forgetting a second time is no error.
  EXPECT_EQ(restore(written_of(again), true)[0]["error"], "cannot_write");
  EXPECT_EQ(reply(app, "forget_rewrites"), nullptr);
}

TEST_F(Rewrite, ASecondRewriteKeepsOnlyTheBytesFromBeforeIt) {
  dir.write("index.html", "<img src=logo.png>");
  const Json plan = plan_of(find());
  rewrite(plan);
  // The trailing space tells the two earlier states apart: a restore from the first rewrite's
  // bytes would lose it.
  dir.write("index.html", "<img src=logo.png> ");
  const Json second = rewrite(plan_of(find()));
  restore(written_of(second), false);
  EXPECT_EQ(read_bytes(dir / "index.html"), "<img src=logo.png> ");
}

TEST_F(Rewrite, TwoEntriesForOneFileRunInPlanOrder) {
  for (int i = 0; i < 40; ++i) dir.write("p" + std::to_string(i) + ".html", "<img src=logo.png>");
  Json plan = plan_of(find());
  const Json twice = plan[0];
  // The repeat becomes the 41st entry, so its record is number 40. Both names have 8 letters and
  // the file stays at 18 bytes after the first edit, so only the hash can show that it changed.
  plan.push_back(twice);
  const Json records = rewrite(plan);
  EXPECT_EQ(records[0]["ok"], true);
  EXPECT_EQ(records[40]["error"], "changed_on_disk");  // the first entry changed it
  for (int i = 0; i < 40; ++i) EXPECT_EQ(read_bytes(dir / ("p" + std::to_string(i) + ".html")), "<img src=mark.png>");
}

TEST_F(Rewrite, ReadsSpansAndFilesInTheirArrayForms) {
  dir.write("index.html", "<img src=logo.png>");
  const Json file = find()["files"][0];
  // The array form goes path, open, size, hash, spans, and a span goes from, to, old text, new
  // text. The null for open is taken as a closed file.
  const Json entry = Json::array({file["path"], nullptr, file["size"], file["hash"],
                                  Json::array({Json::array({9, 17, "logo.png", "mark.png"})})});
  const Json records = rewrite(Json::array({entry}));
  EXPECT_EQ(records[0]["ok"], true);
  EXPECT_EQ(read_bytes(dir / "index.html"), "<img src=mark.png>");
  // Here the second place is where the file is now; null means it is still at its path.
  const Json written = Json::array({Json::array({file["path"], nullptr, records[0]["size"], records[0]["hash"]})});
  EXPECT_EQ(restore(written, false)[0]["ok"], true);
  EXPECT_EQ(read_bytes(dir / "index.html"), "<img src=logo.png>");

  // The first entry has no spans, the second a span without its new text, the third a number as
  // text. Each must fail the call as a whole instead of giving a record with an error.
  for (const char* bad : {R"([["p", false, 1, "h"]])", R"([["p", false, 1, "h", [[1, 2, "x"]]]])",
                          R"([{"path": "p", "size": 1, "hash": "h", "spans": [], "text": 5}])"})
    EXPECT_FALSE(call(app, "rewrite_references", Json{{"plan", Json::parse(bad)}}).ok) << bad;
  EXPECT_FALSE(call(app, "restore_references", Json{{"files", Json::parse(R"([["p", null, 1]])")}, {"check", true}}).ok);
}

TEST_F(Rewrite, APathHoldingANulIsNeverTouched) {
  dir.write("index.html", "<img src=logo.png>");
  Json plan = plan_of(find());
  // Cut at the NUL, the path would be index.html with a fitting size and hash, so the file would
  // be edited. The call itself succeeds and the refusal stands in the record.
  plan[0]["path"] = plan[0]["path"].get<std::string>() + std::string(1, '\0') + "x";
  EXPECT_EQ(rewrite(plan)[0]["error"], "cannot_write");
  EXPECT_EQ(read_bytes(dir / "index.html"), "<img src=logo.png>");
}

TEST(RewriteSeam, AFailureMidwayPutsBackEveryFileAlreadyWritten) {
  TempFolder dir;
  std::vector<RewriteFile> plan;
  for (const char* name : {"a.css", "b.css", "c.css"}) {
    const std::string text = "a{b:url(logo.png)}";
    dir.write(name, text);
    plan.push_back({(dir / name).string(), false, text.size(), file_fingerprint(text), {{8, 16, "logo.png", "mark.png"}}});
  }
  int writes = 0;
  WriteOps ops = system_write_ops();
  ops.write_all = [&](int fd, ByteView bytes) -> std::error_code {
    // Only the third write throws, so the writes that put a.css and b.css back go through the same
    // function and succeed.
    if (++writes == 3) throw std::runtime_error("out of memory");
    return system_write_ops().write_all(fd, bytes);
  };
  const std::vector<std::filesystem::path> roots{dir.path()};
  // The exception still reaches the caller after the files are put back; it isn't turned into an
  // error in a record.
  EXPECT_THROW(rewrite_files(plan, roots, ops), std::runtime_error);
  for (const char* name : {"a.css", "b.css", "c.css"}) EXPECT_EQ(read_bytes(dir / name), "a{b:url(logo.png)}") << name;
}

}  // namespace
}  // namespace qb
