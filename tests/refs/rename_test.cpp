/*
 * Drives the rename_file command through the app, and rename_in_folder directly, then compares the
 * answer with what the temporary folder really holds. The fixture registers site as a root, so
 * paths under other lie outside it and serve as refused ones. A success answers the new path and a
 * failure answers an error code, so both arrive in the same value field and ok tells them apart.
 * Folder listings back up the codes, since a correct code with a moved file would still be a
 * failure.
 */
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "app.h"
#include "refs/rename_file.h"
#include "refs_support.h"
#include "support/temp_folder.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using testing::call;
using testing::names_in;
using testing::read_bytes;
using testing::TempFolder;

class RenameFile : public ::testing::Test {
 protected:
  void SetUp() override { testing::reply(app, "add_root", Json{{"folder", (dir / "site").string()}}); }
  testing::Answer rename(const std::string& from, const std::string& to) {
    return call(app, "rename_file", Json{{"from", from}, {"to", to}});
  }
  std::string site(const std::string& name) const { return (dir / "site" / name).string(); }

  App app;
  TempFolder dir;
};

TEST_F(RenameFile, RenamesInsideTheFolderAndAnswersTheCanonicalPath) {
  dir.write("site/a.html", "A");
  const testing::Answer got = rename(site("a.html"), site("b.html"));
  ASSERT_TRUE(got.ok) << dump_json(got.value);
  EXPECT_EQ(got.value, site("b.html"));
  EXPECT_EQ(names_in(dir / "site"), std::vector<std::string>{"b.html"});
  EXPECT_EQ(read_bytes(dir / "site" / "b.html"), "A");
  // Through a linked folder the answer names the real one.
  fs::create_directory_symlink(dir / "site", dir / "alias");
  // The file is already b.html after the first rename, and both paths go in through alias.
  // Comparing with site("c.html") shows that the link is resolved before the answer is built.
  EXPECT_EQ(rename((dir / "alias" / "b.html").string(), (dir / "alias" / "c.html").string()).value, site("c.html"));
}

TEST_F(RenameFile, AnswersOneOfThreeCodesAndMovesNothingOnFailure) {
  dir.write("site/a.html", "A");
  dir.write("site/b.html", "B");
  // This name differs from a.html only in case, so the test needs a file system that keeps both.
  // On a folder that ignores case, this write would land in a.html.
  dir.write("site/a.HTML", "upper");
  dir.write("site/back\\slash.html", "S");
  dir.write("other/x.html", "X");
  fs::create_directory(dir / "site" / "folder");
  fs::create_symlink(dir / "site" / "a.html", dir / "site" / "link.html");
  struct Case {
    std::string from, to;
    const char* code;  // null: renamed, and named back below
  } cases[] = {
      {site("a.html"), site("b.html"), "file_exists"},
      {site("a.HTML"), site("a.html"), "file_exists"},  // two files on a case-sensitive folder
      {site("a.html"), (dir / "other" / "a.html").string(), "cannot_write"},
      {site("missing.html"), site("m.html"), "not_found"},
      {(dir / "other" / "missing.html").string(), (dir / "other" / "m.html").string(), "cannot_write"},
      {(dir / "other" / "x.html").string(), (dir / "other" / "y.html").string(), "cannot_write"},
      {site("folder"), site("folder2"), "cannot_write"},
      {site("link.html"), site("link2.html"), "cannot_write"},
      {site("a.html"), "bare.html", "cannot_write"},
      {site("a.html"), site("a.html") + "/", "cannot_write"},
      {site("a.html"), site("bad\xFF.html"), "cannot_write"},
  };
  // The cases share one folder and several start from a.html, so a case that moved something would
  // disturb those after it. The listing and bytes are therefore checked once, after the loop.
  for (const Case& c : cases) {
    const testing::Answer got = rename(c.from, c.to);
    EXPECT_FALSE(got.ok) << c.from << " -> " << c.to;
    EXPECT_EQ(got.value, c.code) << c.from << " -> " << c.to;
  }
  EXPECT_EQ(names_in(dir / "site"), (std::vector<std::string>{"a.HTML", "a.html", "b.html", "back\\slash.html",
                                                              "folder", "link.html"}));
  EXPECT_EQ(read_bytes(dir / "site" / "a.html"), "A");
  EXPECT_EQ(read_bytes(dir / "site" / "b.html"), "B");

  // The same name changes nothing; a backslash is part of a name.
  EXPECT_EQ(rename(site("a.html"), site("a.html")).value, site("a.html"));
  EXPECT_EQ(rename(site("back\\slash.html"), site("back\\slash2.html")).value, site("back\\slash2.html"));
}

TEST_F(RenameFile, ChangesOnlyTheLetterCase) {
  dir.write("site/Photo.JPG", "P");
  // On a folder that ignores case the new name already seems to exist, namely as the file itself,
  // so a plain refusal to replace would block this rename. The listing must show one file, with no
  // temporary name left over.
  const testing::Answer got = rename(site("Photo.JPG"), site("photo.jpg"));
  ASSERT_TRUE(got.ok) << dump_json(got.value);
  EXPECT_EQ(got.value, site("photo.jpg"));
  EXPECT_EQ(names_in(dir / "site"), std::vector<std::string>{"photo.jpg"});
}

TEST_F(RenameFile, RefusesAPathHoldingANul) {
  dir.write("site/a.html", "A");
  // The NUL is built with a count because a "\0" literal would be read as an empty C string. Cut
  // at the NUL, this path would be the existing a.html, and the rename would go through on the
  // wrong name.
  const testing::Answer got = rename(site("a.html") + std::string(1, '\0') + "x", site("b.html"));
  EXPECT_FALSE(got.ok);
  EXPECT_EQ(names_in(dir / "site"), std::vector<std::string>{"a.html"});
  EXPECT_FALSE(rename(site("a.html"), site("b.html") + std::string(1, '\0')).ok);
  EXPECT_EQ(names_in(dir / "site"), std::vector<std::string>{"a.html"});
}

// A NUL is one of the rename's own failures, answered as the body answers
// every other unusable name, not by the dispatcher's argument check.
TEST_F(RenameFile, APathHoldingANulAnswersCannotWrite) {
  dir.write("site/a.html", "A");
  const std::string nul(1, '\0');
  // Cut at the NUL, the first source would name a real file and the second target a usable one. In
  // the last case, folding "/../" as text before looking for the NUL would turn the target into
  // a.html itself, a rename that changes nothing and succeeds.
  const std::pair<std::string, std::string> cases[] = {
      {site("a.html") + nul + "x", site("b.html")},
      {site("a.html"), site("b.html") + nul},
      {site("a") + nul + ".html", site("a.html")},
      {site("a.html"), site("b") + nul + "/../a.html"},
  };
  for (const auto& [from, to] : cases) {
    const testing::Answer got = rename(from, to);
    EXPECT_TRUE(got.handled);
    EXPECT_FALSE(got.ok);
    EXPECT_EQ(got.value, "cannot_write") << dump_json(got.value);
    EXPECT_EQ(names_in(dir / "site"), std::vector<std::string>{"a.html"});
    EXPECT_EQ(read_bytes(dir / "site" / "a.html"), "A");
  }
}

TEST(RenameDetour, KeepsTheOldNameWhenTheSecondStepFails) {
  TempFolder dir;
  dir.write("Photo.JPG", "P");
  // Accepting every path rules out the root check as the source of CannotWrite, so the error can
  // come only from the moves.
  const InsideRoots inside = [](const std::string&) { return true; };
  int moves = 0;
  RenameOps failing = system_rename_ops();
  failing.move_no_replace = [&](const fs::path& from, const fs::path& to) -> std::error_code {
    // Move 1 takes Photo.JPG to a temporary name, move 2 should give it photo.jpg, and move 3
    // takes it back. Failing just number 2 lets the way back succeed.
    if (++moves == 2) return std::make_error_code(std::errc::permission_denied);
    return system_rename_ops().move_no_replace(from, to);
  };
  auto got = rename_in_folder((dir / "Photo.JPG").string(), (dir / "photo.jpg").string(), inside, failing);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error(), FileError::CannotWrite);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"Photo.JPG"});

  // Both ways failing leaves the file under its temporary name and says so.
  moves = 0;
  // The first half put Photo.JPG back, so the same rename can start again, with the counter at
  // zero.
  RenameOps stuck = system_rename_ops();
  stuck.move_no_replace = [&](const fs::path& from, const fs::path& to) -> std::error_code {
    // With every move from the second on failing, the way back fails too and the file stays where
    // move 1 left it.
    if (++moves >= 2) return std::make_error_code(std::errc::permission_denied);
    return system_rename_ops().move_no_replace(from, to);
  };
  got = rename_in_folder((dir / "Photo.JPG").string(), (dir / "photo.jpg").string(), inside, stuck);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error(), FileError::CannotWrite);
  ASSERT_EQ(names_in(dir.path()).size(), 1u);
  EXPECT_NE(names_in(dir.path())[0], "photo.jpg");
}

}  // namespace
}  // namespace qb
