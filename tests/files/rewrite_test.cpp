/*
 * Tests the steps for changing references inside a file: deciding whether it may be written,
 * applying a plan of spans to its text, and making sure that it still has the expected bytes. Each
 * span carries the old text it expects, so a plan that no longer fits is refused instead of
 * cutting in the wrong place. Offsets count UTF-16 units or bytes, and a variant applies spans
 * made for an editor's "\n" text to a disk text with mixed line ends. The tables pair each input
 * with a result or an error.
 */
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "files/fingerprint.h"
#include "files/rewrite.h"
#include "support/temp_folder.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

TEST(CheckWritable, AnswersTheCanonicalPathOfAPlainFileInsideARoot) {
  TempFolder dir;
  fs::create_directory(dir / "site");
  fs::create_directory(dir / "outside");
  const fs::path page = dir.write("site/page.html", "x");
  const fs::path locked = dir.write("site/locked.css", "x");
  ::chmod(locked.c_str(), 0444);
  dir.write("outside/other.html", "x");
  fs::create_directory(dir / "site" / "folder");
  fs::create_symlink(page, dir / "site" / "link.html");
  fs::create_directory_symlink(dir / "site", dir / "alias");
  ::mkfifo((dir / "site" / "pipe.html").c_str(), 0644);
  // Only `site` is a root, so `outside` is refused although its file exists and could be written.
  const std::vector<fs::path> roots{dir / "site"};

  // An empty `error` means that the path is accepted and `answer` holds the resolved path expected
  // back.
  struct Case {
    std::string path;
    std::optional<FileError> error;
    fs::path answer = {};
  } cases[] = {
      {page.string(), std::nullopt, page},
      {(dir / "alias" / "page.html").string(), std::nullopt, page},  // through a linked parent: the resolved path
      {(dir / "site" / "." / "page.html").string(), std::nullopt, page},
      {locked.string(), FileError::ReadOnly},
      {(dir / "site" / "missing.html").string(), FileError::CannotWrite},
      {(dir / "site" / "folder").string(), FileError::CannotWrite},
      {(dir / "site" / "link.html").string(), FileError::CannotWrite},
      {(dir / "site" / "pipe.html").string(), FileError::CannotWrite},
      {(dir / "outside" / "other.html").string(), FileError::CannotWrite},
      {(dir / "site-other.html").string(), FileError::CannotWrite},
      {"page.html", FileError::CannotWrite},  // no parent folder
      {(dir / "site" / "").string(), FileError::CannotWrite},
  };
  // Links are treated by position: a linked parent folder is resolved and accepted, while a link
  // as the last component is refused even though its target is a plain file inside the root.
  for (const Case& c : cases) {
    Result<fs::path> got = check_writable(c.path, roots);
    if (c.error) {
      ASSERT_FALSE(got.ok()) << c.path;
      EXPECT_EQ(got.error(), *c.error) << c.path;
    } else {
      ASSERT_TRUE(got.ok()) << c.path << " " << error_code(got.error());
      EXPECT_EQ(*got, c.answer);
    }
  }
}

// The range is half open: `to` is the offset just past the old text, and equal offsets make an
// insertion.
RewriteSpan span(std::uint64_t from, std::uint64_t to, std::string old_text, std::string new_text) {
  return {from, to, std::move(old_text), std::move(new_text)};
}

// One row of the table below; `utf16` says whether the offsets in `spans` count UTF-16 units or
// bytes.
struct SpanCase {
  const char* name;
  std::string text;
  std::vector<RewriteSpan> spans;
  Utf16Offsets utf16;
  std::optional<std::string> result;  // nothing: cannot_write
};

TEST(ApplySpans, EditsExactlyWhereThePlanSays) {
  // 😀 is two UTF-16 units and four bytes.
  const std::string emoji = "\xF0\x9F\x98\x80";
  // In UTF-16 units the emoji takes 1 and 2, so "b.css" runs from 3 to 8; in bytes the emoji takes
  // 1 to 4, so it runs from 5 to 10. The first two emoji cases make the same edit in both counts.
  const std::string text = "a" + emoji + "b.css c";
  const auto Yes = Utf16Offsets::Yes, No = Utf16Offsets::No;
  // Spans are applied by position whatever their order in the plan. At one place insertions come
  // before a replacement, and several insertions keep plan order. Touching at offset 2 is allowed,
  // while 0 to 3 with 2 to 4 overlaps. One bad span refuses the whole plan, so a half-edited text
  // is never returned.
  const SpanCase cases[] = {
      {"no spans", "abc", {}, Yes, "abc"},
      {"after emoji, utf16", text, {span(3, 8, "b.css", "x.css")}, Yes, "a" + emoji + "x.css c"},
      {"after emoji, bytes", text, {span(5, 10, "b.css", "x.css")}, No, "a" + emoji + "x.css c"},
      {"the emoji itself", text, {span(1, 3, emoji, "!")}, Yes, "a!b.css c"},
      {"inside the emoji, utf16", text, {span(2, 3, "", "x")}, Yes, std::nullopt},
      {"inside a character, bytes", "caf\xC3\xA9", {span(4, 5, "\xA9", "")}, No, std::nullopt},
      {"past the end", "abc", {span(2, 4, "c", "")}, Yes, std::nullopt},
      {"past the end, bytes", "abc", {span(2, 4, "c", "")}, No, std::nullopt},
      {"touching", "abcd", {span(0, 2, "ab", "X"), span(2, 4, "cd", "Y")}, Yes, "XY"},
      {"overlapping", "abcd", {span(0, 3, "abc", "X"), span(2, 4, "cd", "Y")}, Yes, std::nullopt},
      {"backwards", "abcd", {span(3, 1, "", "X")}, Yes, std::nullopt},
      {"old text differs by one byte", "abcd", {span(1, 3, "bx", "X")}, Yes, std::nullopt},
      {"old text longer than the range", "abcd", {span(1, 2, "bc", "X")}, Yes, std::nullopt},
      {"out of order", "one two three", {span(8, 13, "three", "3"), span(0, 3, "one", "1")}, Yes, "1 two 3"},
      {"same place insertions keep plan order", "ab", {span(1, 1, "", "X"), span(1, 1, "", "Y")}, Yes, "aXYb"},
      {"insertion before replacement at one place", "ab", {span(1, 2, "b", "B"), span(1, 1, "", "X")}, Yes, "aXB"},
  };
  for (const SpanCase& c : cases) {
    Result<std::string> got = apply_spans(c.text, c.spans, c.utf16);
    if (!c.result) {
      ASSERT_FALSE(got.ok()) << c.name;
      EXPECT_EQ(got.error(), FileError::CannotWrite) << c.name;
    } else {
      ASSERT_TRUE(got.ok()) << c.name;
      EXPECT_EQ(*got, *c.result) << c.name;
    }
  }
}

TEST(Utf16ToByteOffsets, ConvertsInOnePassOrGivesNothing) {
  const std::string text = "a\xC3\xA9\xF0\x9F\x98\x80z";  // a é 😀 z: units 0 1 2 4 5, bytes 0 1 3 7 8
  // Offsets may repeat but must not fall, which is what allows a single pass. The last one, 5, is
  // the end of the text and maps to 8, its length in bytes.
  const std::vector<std::uint64_t> wanted{0, 1, 2, 4, 4, 5};
  auto got = utf16_to_byte_offsets(text, wanted);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, (std::vector<std::uint64_t>{0, 1, 3, 7, 7, 8}));
  EXPECT_FALSE(utf16_to_byte_offsets(text, std::vector<std::uint64_t>{3}).has_value());     // between the halves
  EXPECT_FALSE(utf16_to_byte_offsets(text, std::vector<std::uint64_t>{6}).has_value());     // past the end
  EXPECT_FALSE(utf16_to_byte_offsets(text, std::vector<std::uint64_t>{2, 1}).has_value());  // out of order
}

TEST(ApplySpansKeepingEndings, EveryUntouchedLineKeepsItsEnding) {
  // The first line ends in CR LF on disk and in LF in the editor, so positions after it differ by
  // one byte. The CR after the third line must survive as well.
  const std::string disk = "<link href=\"a.css\">\r\n<img src=\"a.png\">\n<p>\xF0\x9F\x98\x80 a.css</p>\rend";
  const std::string editor = "<link href=\"a.css\">\n<img src=\"a.png\">\n<p>\xF0\x9F\x98\x80 a.css</p>\nend";
  // Line 2's a.png, and the a.css after the emoji on line 3 (UTF-16 offsets of the editor text).
  const std::vector<RewriteSpan> spans{span(44, 49, "a.css", "b.css"), span(30, 35, "a.png", "b.png")};
  // Shows first that the spans fit the editor's text, so a failure below comes from lining up the
  // two texts and not from a wrong offset here.
  ASSERT_TRUE(apply_spans(editor, spans, Utf16Offsets::Yes).ok());
  Result<std::string> got = apply_spans_keeping_endings(disk, editor, spans);
  ASSERT_TRUE(got.ok()) << error_code(got.error());
  EXPECT_EQ(*got, "<link href=\"a.css\">\r\n<img src=\"b.png\">\n<p>\xF0\x9F\x98\x80 b.css</p>\rend");
}

TEST(ApplySpansKeepingEndings, ASpanOverALineBreakReplacesTheBreakAsOnDisk) {
  // In the editor's text the span 0 to 3 covers "a", the break and "b"; on disk that is the four
  // bytes a, CR, LF, b. What follows, "\rc", is left alone.
  Result<std::string> got = apply_spans_keeping_endings("a\r\nb\rc", "a\nb\nc", std::vector{span(0, 3, "a\nb", "x")});
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, "x\rc");
}

TEST(ApplySpansKeepingEndings, RefusesTextsThatDoNotLineUp) {
  // Apart from line ends the disk has one "b" more, so the editor's offsets can't be trusted and
  // the file counts as changed.
  Result<std::string> longer = apply_spans_keeping_endings("a\r\nbb", "a\nb", std::vector{span(0, 1, "a", "x")});
  ASSERT_FALSE(longer.ok());
  EXPECT_EQ(longer.error(), FileError::ChangedOnDisk);
  // Here the texts agree, but unit 2 lies between the halves of the emoji, so the fault is in the
  // plan and the code is a different one.
  Result<std::string> bad = apply_spans_keeping_endings("a\xF0\x9F\x98\x80", "a\xF0\x9F\x98\x80",
                                                        std::vector{span(2, 3, "", "x")});
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), FileError::CannotWrite);
}

TEST(ReadUnchanged, GivesTheBytesOnlyWhileSizeAndHashMatch) {
  TempFolder dir;
  const std::string bytes = "<p>as rewritten</p>\n";
  const fs::path file = dir.write("page.html", bytes);
  const std::string hash = file_fingerprint(std::string_view(bytes));

  Result<std::string> same = read_unchanged(file, bytes.size(), hash);
  ASSERT_TRUE(same.ok());
  EXPECT_EQ(*same, bytes);

  // The first two rows change the size. The last swaps "p" for "P" and keeps all 20 bytes, so the
  // hash alone can notice it.
  struct Case {
    const char* name;
    std::string now;
  } changed[] = {{"gained a byte", bytes + "x"}, {"lost a byte", bytes.substr(1)}, {"one byte changed", "<P>as rewritten</p>\n"}};
  for (const Case& c : changed) {
    dir.write("page.html", c.now);
    Result<std::string> got = read_unchanged(file, bytes.size(), hash);
    ASSERT_FALSE(got.ok()) << c.name;
    EXPECT_EQ(got.error(), FileError::ChangedOnDisk) << c.name;
  }
  // A file that is gone gets another code than one whose content changed.
  fs::remove(file);
  Result<std::string> gone = read_unchanged(file, bytes.size(), hash);
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error(), FileError::CannotWrite);
}

}  // namespace
}  // namespace qb
