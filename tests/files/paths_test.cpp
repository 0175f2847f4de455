/*
 * Tests the path helpers, the file fingerprint and the renames that must never replace a file.
 * Path comparison comes in two kinds, one on the text alone and one that resolves both sides on
 * disk. The fingerprint is checked against known SipHash values before its printed form. Renames
 * take their system calls from a `RenameOps` table, so a test can make one of them fail and force
 * the next fallback on an ordinary disk.
 */
#include <cerrno>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "files/fingerprint.h"
#include "files/paths.h"
#include "files/rename.h"
#include "support/temp_folder.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::TempFolder;

TEST(SlashPath, KeepsBackslashesAndReplacesInvalidUtf8) {
  EXPECT_EQ(slash_path("/home/a/site\\x/index.html"), "/home/a/site\\x/index.html");
  // The stray byte FF becomes U+FFFD, which is EF BF BD in UTF-8. The literals are split because
  // "c" is a hex digit and would join the escape.
  EXPECT_EQ(slash_path("/a/b\xFF" "c"), "/a/b\xEF\xBF\xBD" "c");
  EXPECT_EQ(slash_path("/a/caf\xC3\xA9/"), "/a/caf\xC3\xA9/");
  // A path ending in a slash has an empty last component, so its name is empty rather than "b".
  EXPECT_EQ(file_name_text("/a/b/"), "");
  // C3 opens a two-byte character that never ends; the cut-off sequence gives one replacement
  // character.
  EXPECT_EQ(file_name_text("/a/n\xC3"), "n\xEF\xBF\xBD");
}

// Works on the text without looking at the disk: doubled slashes, "." and a trailing slash do not
// count, but ".." is kept as a component, so "/a/b/.." is not "/a". Case and backslashes do count.
TEST(PathsEqual, ComparesComponents) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"/a/b", "/a//b/", true},      {"/a/./b", "/a/b", true},   {"/A", "/a", false},
      {"a/b", "/a/b", false},        {"a\\b", "a/b", false},     {"/a/b/..", "/a", false},
      {"/", "//", true},             {"", "", true},             {"./a", "a", true},
      {"/a/b", "/a/bc", false},
  };
  for (const Case& c : cases) EXPECT_EQ(paths_equal(std::string_view(c.a), std::string_view(c.b)), c.equal) << c.a << " " << c.b;
}

TEST(SamePath, ResolvesBothSides) {
  TempFolder dir;
  const fs::path file = dir.write("page.html", "x");
  fs::create_symlink(file, dir / "link.html");
  EXPECT_TRUE(same_path(file, dir / "link.html"));
  EXPECT_TRUE(same_path(file, dir.path() / "." / "page.html"));
  EXPECT_FALSE(same_path(file, dir / "PAGE.html"));  // names are case-sensitive here
  // Even identical text is not the same path when it cannot be resolved, so a missing file equals
  // nothing, itself included.
  EXPECT_FALSE(same_path(dir / "missing", dir / "missing"));
}

TEST(CanonicalPath, ResolvesLinksAndTellsMissingApart) {
  TempFolder dir;
  fs::create_directory(dir / "real");
  fs::create_directory_symlink(dir / "real", dir / "alias");
  dir.write("real/a.css", "");
  auto resolved = canonical_path(dir / "alias" / "a.css");
  ASSERT_TRUE(resolved.ok());
  // Holds only while the temporary folder's own path has no links in it, since the left side is
  // fully resolved.
  EXPECT_EQ(*resolved, dir / "real" / "a.css");
  EXPECT_EQ(canonical_path(dir / "nothing").error(), FileError::NotFound);
  fs::create_symlink(dir / "nowhere", dir / "dangling");
  EXPECT_FALSE(canonical_path(dir / "dangling").ok());
}

TEST(ModifiedMs, CutsTheFractionAndRefusesOldTimes) {
  // 1,500,000 ns are 1.5 ms, cut to 1 and not rounded to 2.
  EXPECT_EQ(modified_ms(timespec{0, 1'500'000}), 1u);
  EXPECT_EQ(modified_ms(timespec{1'700'000'000, 999'999'999}), 1'700'000'000'999u);
  // Zero stands for having no usable time: a moment before 1970 and a file that cannot be found
  // both give it.
  EXPECT_EQ(modified_ms(timespec{-5, 0}), 0u);
  EXPECT_EQ(modified_ms(fs::path("/no/such/file/here")), 0u);
}

TEST(SameNameIgnoringCase, LowerCasesFullyWithoutFolding) {
  EXPECT_TRUE(same_name_ignoring_case("\xC3\x84PFEL.css", "\xC3\xA4pfel.css"));  // ÄPFEL / äpfel
  // Lower-casing leaves "ß" as it is, while case folding would turn it into "ss" and make these
  // two names equal.
  EXPECT_FALSE(same_name_ignoring_case("Stra\xC3\x9F" "e.html", "STRASSE.HTML"));
  EXPECT_TRUE(same_name_ignoring_case("Index.HTML", "index.html"));
  EXPECT_FALSE(same_name_ignoring_case("a.html", "b.html"));
}

TEST(IoErrorCode, MapsTheSharedCodes) {
  EXPECT_EQ(io_error_code({EEXIST, std::system_category()}), FileError::FileExists);
  EXPECT_EQ(io_error_code({ENOENT, std::system_category()}), FileError::NotFound);
  EXPECT_EQ(io_error_code({EACCES, std::system_category()}), FileError::CannotWrite);
  // The same condition from the generic category must map alike, so the mapping cannot rest on the
  // system category alone.
  EXPECT_EQ(io_error_code(std::make_error_code(std::errc::file_exists)), FileError::FileExists);
}

std::uint64_t hash_of(std::string_view text) { return siphash13(as_bytes(text)); }

TEST(Fingerprint, MatchesPublishedVectors) {
  // SipHash-1-3 with a zero key is the hash Python 3.11 gives bytes with PYTHONHASHSEED=0.
  EXPECT_EQ(hash_of("a"), 0x407448d2b89b1813u);
  EXPECT_EQ(hash_of("ab"), 0x555508cbc6add439u);
  // Seven, eight and nine bytes surround the eight-byte word SipHash works in: all in the tail,
  // one full word with an empty tail, and one word with a single byte left over.
  EXPECT_EQ(hash_of("abcdefg"), 0x6db12aae9070f506u);
  EXPECT_EQ(hash_of("abcdefgh"), 0x3f7b849c0b8e35eau);
  EXPECT_EQ(hash_of("abcdefghi"), 0xf89b34a3d11eb6e5u);

  // The reference SipHash-2-4 vectors (key 00..0f, messages 00, 00 01, ...)
  // check the same rounds, padding and key handling.
  const SipKey key{0x0706050403020100u, 0x0f0e0d0c0b0a0908u};
  std::uint8_t message[16];
  for (int i = 0; i < 16; ++i) message[i] = static_cast<std::uint8_t>(i);
  // The view takes the first bytes of `message`, and the lengths 0, 1, 7, 8 and 15 again cover
  // both sides of a word boundary. The doubled parentheses keep the comma in `<2, 4>` from
  // splitting the macro's arguments.
  EXPECT_EQ((siphash<2, 4>(ByteView(message, 0), key)), 0x726fdb47dd0e0e31u);
  EXPECT_EQ((siphash<2, 4>(ByteView(message, 1), key)), 0x74f839c593dc67fdu);
  EXPECT_EQ((siphash<2, 4>(ByteView(message, 7), key)), 0xab0200f58b01d137u);
  EXPECT_EQ((siphash<2, 4>(ByteView(message, 8), key)), 0x93f5f5799a932462u);
  EXPECT_EQ((siphash<2, 4>(ByteView(message, 15), key)), 0xa129ca6149be45e5u);
}

TEST(Fingerprint, IsSixteenLowerCaseDigitsWithLeadingZeros) {
  EXPECT_EQ(hex16(0x1234), "0000000000001234");
  EXPECT_EQ(hex16(0xABCDEF0123456789u), "abcdef0123456789");
  EXPECT_EQ(file_fingerprint(std::string_view("a")), "407448d2b89b1813");
  EXPECT_EQ(file_fingerprint(std::string_view("")).size(), 16u);
  EXPECT_EQ(file_fingerprint(std::string_view("")), hex16(siphash13({})));
}

// Renames

RenameOps with_move(std::function<std::error_code(const fs::path&, const fs::path&)> move,
                    std::function<std::error_code(const fs::path&, const fs::path&)> link = nullptr) {
  // Starts from a copy of the real operations, so whatever a test does not replace still works on
  // the disk.
  RenameOps ops = system_rename_ops();
  ops.move_no_replace = std::move(move);
  if (link) ops.link = std::move(link);
  return ops;
}

// EINVAL is how Linux reports a rename flag that the file system does not support, so it sends the
// rename to its fallback.
std::error_code unsupported(const fs::path&, const fs::path&) { return {EINVAL, std::system_category()}; }

TEST(RenameWithChecks, NeverReplacesAndTellsMissingApart) {
  TempFolder dir;
  const fs::path a = dir.write("a.html", "A");
  const fs::path b = dir.write("b.html", "B");
  const RenameOps fallback = with_move(unsupported);
  // One pair of files serves both rounds because a refused rename leaves each of them as it was.
  for (const RenameOps* ops : {&system_rename_ops(), &fallback}) {
    Result<void> onto = rename_with_checks(a, b, *ops);
    ASSERT_FALSE(onto.ok());
    EXPECT_EQ(onto.error(), FileError::FileExists);
    EXPECT_EQ(read_bytes(a), "A");
    EXPECT_EQ(read_bytes(b), "B");
    Result<void> missing = rename_with_checks(dir / "none.html", dir / "c.html", *ops);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), FileError::NotFound);
  }
}

TEST(RenameWithChecks, MovesDirectlyOrByLinkAndRemove) {
  TempFolder dir;
  const fs::path a = dir.write("a.html", "A");
  ASSERT_TRUE(rename_with_checks(a, dir / "b.html", system_rename_ops()).ok());
  // Without RENAME_NOREPLACE: link, then remove the old name.
  ASSERT_TRUE(rename_with_checks(dir / "b.html", dir / "c.html", with_move(unsupported)).ok());
  // Without hard links either: a plain rename once nothing is there.
  const auto no_links = [](const fs::path&, const fs::path&) { return std::error_code(EPERM, std::system_category()); };
  // The file has now travelled a, b, c, d, each step by another route, so a step that left its old
  // name behind would show up in the folder listing below.
  ASSERT_TRUE(rename_with_checks(dir / "c.html", dir / "d.html", with_move(unsupported, no_links)).ok());
  EXPECT_EQ(testing::names_in(dir.path()), std::vector<std::string>{"d.html"});
  EXPECT_EQ(read_bytes(dir / "d.html"), "A");

  dir.write("e.html", "E");
  // With both no-replace calls failing, the check for an existing target is what keeps `e.html`
  // from being overwritten.
  Result<void> taken = rename_with_checks(dir / "d.html", dir / "e.html", with_move(unsupported, no_links));
  ASSERT_FALSE(taken.ok());
  EXPECT_EQ(taken.error(), FileError::FileExists);
  EXPECT_EQ(read_bytes(dir / "e.html"), "E");
}

TEST(RenameFileCore, UsesAFreshTemporaryNameEachTime) {
  TempFolder dir;
  const fs::path photo = dir.write("photo.JPG", "p");
  Result<fs::path> first = rename_file_core(dir.path(), "photo.JPG", photo, system_rename_ops());
  ASSERT_TRUE(first.ok());
  // The temporary name is a dot, the old name, the process id, a dash, a counter and the suffix,
  // as in ".photo.JPG.4242-7.quillbay-rename" for process 4242 at count 7.
  const std::string prefix = ".photo.JPG." + std::to_string(::getpid()) + "-";
  const std::string name = first->filename();
  ASSERT_EQ(name.rfind(prefix, 0), 0u) << name;
  ASSERT_TRUE(name.ends_with(".quillbay-rename")) << name;
  // `stoull` stops at the first character that is no digit, here the dot before the suffix.
  const std::uint64_t counter = std::stoull(name.substr(prefix.size()));
  EXPECT_EQ(first->parent_path(), dir.path());
  EXPECT_EQ(read_bytes(*first), "p");

  // Moves the temporary file on to a second temporary name. The old name is passed again, so the
  // prefix stays and only the counter grows by one.
  Result<fs::path> second = rename_file_core(dir.path(), "photo.JPG", *first, system_rename_ops());
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second->filename(), prefix + std::to_string(counter + 1) + ".quillbay-rename");
}

TEST(RenameFileCore, GivesUpAfterThreeTakenNames) {
  TempFolder dir;
  const fs::path photo = dir.write("photo.JPG", "p");
  int tries = 0;
  // Every name is reported as taken. EEXIST must lead to another name and not to the link
  // fallback, which would really move the file, so the photo has to be in place at the end.
  const auto taken = [&](const fs::path&, const fs::path&) {
    ++tries;
    return std::error_code(EEXIST, std::system_category());
  };
  Result<fs::path> got = rename_file_core(dir.path(), "photo.JPG", photo, with_move(taken));
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error(), FileError::CannotWrite);
  EXPECT_EQ(tries, 3);
  EXPECT_EQ(read_bytes(photo), "p");
}

}  // namespace
}  // namespace qb
