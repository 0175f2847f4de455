/*
 * Asks plan_open what to open for a list of given paths and checks the reply's four groups:
 * folders with their planned files, single files, empty folders and others. A table of folder
 * contents covers the choice and order of files inside one folder. Further tests cover mixed
 * paths, the disk work counted, and links and special files. The last one calls the two sorting
 * functions directly, without the dispatcher.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "project/open_plan.h"
#include "scan_support.h"

namespace qb {
namespace {

using namespace scan_test;

Json plan(const std::vector<std::string>& paths) {
  App app;
  Answer answer = call(app, "plan_open", {{"paths", paths}});
  EXPECT_TRUE(answer.ok);
  return answer.value;
}

// The explicit length keeps the three NUL bytes. Built from the literal alone, the string would
// end at the first NUL and hold only four bytes.
const std::string kBinary("\x89PNG\0\0\0", 7);

// The files a folder's record plans, as names.
std::vector<std::string> planned(const Json& result, const fs::path& folder) {
  std::vector<std::string> out;
  // Any count but one returns a marker such as `(0 folders)`, so a wrong reply fails the
  // comparison with a readable text and element 0 is not read from an empty array.
  if (result["folders"].size() != 1) return {"(" + std::to_string(result["folders"].size()) + " folders)"};
  for (const Json& file : result["folders"][0]["files"]) {
    const std::string path = file.get<std::string>();
    const std::string prefix = folder.native() + "/";
    // A path outside the folder is kept whole, so it stands out in the failure message.
    out.push_back(path.starts_with(prefix) ? path.substr(prefix.size()) : path);
  }
  return out;
}

struct FolderCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // name, bytes
  std::vector<std::string> planned;                        // empty: the folder has nothing to open
};

class PlanFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(PlanFolder, PlansWhatToOpen) {
  TempFolder dir;
  const fs::path folder = dir / "site";
  // Created explicitly so that the case with no files still has a folder to plan.
  fs::create_directory(folder);
  for (const auto& [name, bytes] : GetParam().files) write_file(folder / name, bytes);
  const Json result = plan({folder.native()});
  if (GetParam().planned.empty()) {
    EXPECT_EQ(result["folders"], Json::array());
    // A folder with nothing to open is reported by its name alone, not its path, and gets no
    // record under `folders`.
    EXPECT_EQ(result["emptyFolders"], Json::array({"site"}));
  } else {
    EXPECT_EQ(planned(result, folder), GetParam().planned);
    EXPECT_EQ(result["folders"][0]["folderName"], "site");
    EXPECT_EQ(result["emptyFolders"], Json::array());
  }
  EXPECT_EQ(result["files"], Json::array());
}

std::vector<std::pair<std::string, std::string>> many(const std::string& stem, int count, const std::string& ext,
                                                      const std::string& bytes) {
  std::vector<std::pair<std::string, std::string>> files;
  for (int i = 0; i < count; ++i) {
    char number[8];
    // Zero padding makes name order match number order, so p0002 comes before p0010. The buffer
    // has room for seven digits and the terminator.
    std::snprintf(number, sizeof number, "%04d", i);
    files.emplace_back(stem + number + ext, bytes);
  }
  return files;
}

// Appends the lists in argument order. Parts are taken by value, so the callers can pass
// temporaries.
template <class... Parts>
std::vector<std::pair<std::string, std::string>> join(Parts... parts) {
  std::vector<std::pair<std::string, std::string>> out;
  (out.insert(out.end(), parts.begin(), parts.end()), ...);
  return out;
}

using Files = std::vector<std::pair<std::string, std::string>>;

INSTANTIATE_TEST_SUITE_P(
    Cases, PlanFolder,
    ::testing::Values(
        FolderCase{"index_then_pages_then_styles",
                   {{"style.css", ""}, {"about.html", ""}, {"index.html", ""}},
                   {"index.html", "about.html", "style.css"}},
        FolderCase{"index_in_any_case_first",
                   {{"a.html", ""}, {"Index.HTM", ""}, {"B.css", ""}, {"b.html", ""}},
                   {"Index.HTM", "a.html", "b.html", "B.css"}},
        FolderCase{"twenty_pages_all_kept", many("p", 20, ".html", ""), {
                   "p0000.html", "p0001.html", "p0002.html", "p0003.html", "p0004.html", "p0005.html", "p0006.html",
                   "p0007.html", "p0008.html", "p0009.html", "p0010.html", "p0011.html", "p0012.html", "p0013.html",
                   "p0014.html", "p0015.html", "p0016.html", "p0017.html", "p0018.html", "p0019.html"}},
        FolderCase{"twenty_five_pages_give_one", join(many("p", 24, ".html", ""), Files{{"index.html", ""}}),
                   {"index.html"}},
        FolderCase{"readme_first_then_text",
                   {{"notes.txt", "n"}, {"photo.png", kBinary}, {"data.bin", kBinary}, {"README.md", "# hi"}},
                   {"README.md", "notes.txt"}},
        FolderCase{"utf16_text_kept_utf16_nul_unit_not",
                   {{"a.txt", std::string("\xFF\xFE" "a\0b\0", 6)}, {"b.txt", std::string("\xFE\xFF\0a\0\0", 6)},
                    {"c.txt", std::string("\xFF\xFE" "a", 3)}, {"d.txt", ""}},
                   {"a.txt", "c.txt", "d.txt"}},
        FolderCase{"twelve_text_files_give_ten", many("t", 12, ".txt", "text"), {
                   "t0000.txt", "t0001.txt", "t0002.txt", "t0003.txt", "t0004.txt", "t0005.txt", "t0006.txt",
                   "t0007.txt", "t0008.txt", "t0009.txt"}},
        FolderCase{"two_thousand_binaries_hide_the_text_after",
                   join(many("b", 2000, ".bin", kBinary), Files{{"zz.txt", "text"}}), {}},
        FolderCase{"text_within_the_first_two_thousand",
                   join(many("b", 1999, ".bin", kBinary), Files{{"zz.txt", "text"}}), {"zz.txt"}},
        FolderCase{"only_pictures", {{"a.png", kBinary}, {"b.JPG", "not really"}}, {}},
        FolderCase{"only_dot_files", {{".index.html", ""}, {".notes", "text"}}, {}},
        FolderCase{"nothing", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlanOpen, SortsGivenPathsIntoTheirGroups) {
  TempFolder dir;
  write_file(dir / "a.html", "");
  write_file(dir / "photo.png", kBinary);
  write_file(dir / "site" / "index.html", "");
  fs::create_directory(dir / "empty");
  fs::create_symlink(dir / "a.html", dir / "link.html");
  const std::string a = (dir / "a.html").native();
  // a.html is reached four ways: twice by its own path, once through `site/..` and once through a
  // link. It must appear once, at its first place. The picture stays in `files` although its bytes
  // are not text, and the missing path goes to `others` by name only.
  const Json result = plan({a, (dir / "missing.css").native(), (dir / "photo.png").native(), (dir / "site").native(),
                            a, (dir / "site" / ".." / "a.html").native(), (dir / "link.html").native(),
                            (dir / "empty").native()});
  EXPECT_EQ(dump_json(result),
            dump_json(Json{{"folders", Json::array({{{"folderName", "site"},
                                                     {"files", Json::array({(dir / "site" / "index.html").native()})}}})},
                           {"files", Json::array({a, (dir / "photo.png").native()})},
                           {"emptyFolders", Json::array({"empty"})},
                           {"others", Json::array({"missing.css"})}}));
}

TEST(PlanOpen, CountsOnlyTheWorkInsideFolders) {
  TempFolder dir;
  write_file(dir / "a.html", "");
  write_file(dir / "b.css", "");
  write_file(dir / "site" / "index.html", "");
  write_file(dir / "site" / "notes.txt", "");
  write_file(dir / "site" / ".git", "");
  write_file(dir / "text" / "README", "");
  write_file(dir / "text" / "logo.png", kBinary);
  write_file(dir / "text" / "data.bin", kBinary);

  // The counters keep running, so a new starting point is taken before each plan and the fixture
  // writes above stay out of the result.
  Counts before = counts();
  plan({(dir / "a.html").native(), (dir / "b.css").native(), (dir / "missing").native()});
  // Counts holds folders, entries and stats, in that order. Paths given directly add to none of
  // them, not even the missing one.
  EXPECT_EQ(since(before), (Counts{0, 0, 0}));

  // Three entries read; only the name of a teaching kind is looked at.
  before = counts();
  plan({(dir / "site").native()});
  EXPECT_EQ(since(before), (Counts{1, 3, 1}));

  // No teaching kind: the picture is never looked at, the other two are.
  before = counts();
  plan({(dir / "text").native()});
  EXPECT_EQ(since(before), (Counts{1, 3, 2}));
}

// Inside a dropped folder a link could lead anywhere, and a FIFO would block
// the sniff forever; neither is opened.
TEST(PlanOpen, LinksAndSpecialFilesInsideFoldersAreSkipped) {
  TempFolder dir;
  write_file(dir / "outside" / "secret.html", "");
  write_file(dir / "outside" / "secret.txt", "text");
  write_file(dir / "site" / "a.html", "");
  fs::create_symlink(dir / "outside" / "secret.html", dir / "site" / "b.html");
  fs::create_directory(dir / "text");
  fs::create_symlink(dir / "outside" / "secret.txt", dir / "text" / "a.txt");
  make_fifo(dir / "text" / "b.txt");
  // A folder with a text file's name is no file to open either. With the link and the FIFO also
  // passed over, `text` has nothing left and ends up among the empty folders.
  fs::create_directory(dir / "text" / "c.txt");
  const Json result = plan({(dir / "site").native(), (dir / "text").native()});
  EXPECT_EQ(planned(result, dir / "site"), (std::vector<std::string>{"a.html"}));
  EXPECT_EQ(result["emptyFolders"], Json::array({"text"}));
}

TEST(PlanOpen, OrdersAreStable) {
  std::vector<std::string> web = {"b.css", "B.CSS", "page.HTML", "Page.html", "INDEX.html", "a.htm"};
  index_first(web);
  // Names that differ only in case keep their given order: page.HTML stays before Page.html and
  // b.css before B.CSS, though comparing bytes would put the capitals first.
  EXPECT_EQ(web, (std::vector<std::string>{"INDEX.html", "a.htm", "page.HTML", "Page.html", "b.css", "B.CSS"}));
  std::vector<std::string> other = {"notes", "ReadMe.txt", "Äpfel", "apfel", "Apfel", "README"};
  readme_first(other);
  // Here the given order does not decide: Apfel comes before apfel although it was given later.
  // Äpfel goes last, because its first UTF-8 byte is above the ASCII letters.
  EXPECT_EQ(other, (std::vector<std::string>{"README", "ReadMe.txt", "Apfel", "apfel", "notes", "Äpfel"}));
}

}  // namespace
}  // namespace qb
