/*
 * Exercises save_project from the JSON request to the bytes on disk. A request names a parent, a
 * new folder and a list of files, each given as an array or an object; the answer is the folder
 * with its file paths or an error. The tests hold it to all or nothing: a bad record, name or file
 * leaves the parent as it was. One test calls write_named_files() and undo_created() directly to
 * show how the rollback treats files that others put in the folder.
 */
#include "project/save_project.h"

#include "project/pictures.h"
#include "save/save_support.h"

namespace qb {
namespace {

using namespace qb::testing;

Json save_args(const fs::path& parent, const std::string& name, Json files) {
  return {{"parent", parent.string()}, {"name", name}, {"files", std::move(files)}};
}

// A missing picture gives an empty string, so a comparison fails normally instead of reading an
// empty optional.
std::string builtin(const char* name) {
  const auto bytes = picture_bytes(name, {});
  return bytes ? std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size()) : std::string();
}

TEST(SaveProject, WritesEveryFileInItsOwnFormInTheGivenOrder) {
  TempFolder dir;
  App app;
  // The records mix both forms. They also show that an unknown key is ignored, that a picture's
  // text is not used, and that null fields fall back to defaults, which leaves about.html empty.
  const Json files = Json::parse(R"([
    ["index.html", "<p>Hi</p>\n"],
    {"name": "style.css", "text": "a\nb\n", "eol": "crlf", "bom": true},
    {"name": "notes.txt", "text": "\u00e9\n", "encoding": "utf16le", "eol": "cr", "extra": 1},
    {"name": "sun.jpg", "picture": true, "text": "ignored"},
    ["about.html", null, null, null, null, null]
  ])");
  const Answer answer = call(app, "save_project", save_args(dir.path(), "  My Site ", files));
  ASSERT_TRUE(answer.ok) << dump_json(answer.value);
  const std::string folder = (dir.path() / "My Site").string();
  // Paths follow the order of the request, not the alphabet, and the spaces around the folder name
  // are trimmed.
  EXPECT_EQ(answer.value, Json({{"folder", folder},
                                {"paths",
                                 {folder + "/index.html", folder + "/style.css", folder + "/notes.txt",
                                  folder + "/sun.jpg", folder + "/about.html"}}}));
  const std::map<std::string, std::string> expected = {
      {"My Site", "folder"},
      {"My Site/index.html", "<p>Hi</p>\n"},
      {"My Site/style.css",
       "\xEF\xBB\xBF"
       "a\r\nb\r\n"},
      {"My Site/notes.txt", std::string("\xFF\xFE\xE9\x00\x0D\x00", 6)},
      {"My Site/sun.jpg", builtin("sun.jpg")},
      {"My Site/about.html", ""},
  };
  EXPECT_EQ(read_tree(dir.path()), expected);
}

TEST(SaveProject, AnExistingFolderIsLeftAlone) {
  TempFolder dir;
  dir.write("My Site/index.html", "old");
  App app;
  // An existing folder is neither merged into nor replaced, even though its only file has the same
  // name as the one sent.
  const Answer answer =
      call(app, "save_project", save_args(dir.path(), "My Site", Json::parse(R"([["index.html", "new"]])")));
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value, "folder_exists");
  EXPECT_EQ(read_tree(dir.path()),
            (std::map<std::string, std::string>{{"My Site", "folder"}, {"My Site/index.html", "old"}}));
}

TEST(SaveProject, RefusesUnusableNamesAndParentsBeforeMakingAnything) {
  TempFolder dir;
  dir.write("a-file", "x");
  // The first two rows fail on the name, the second because only blanks are left to trim. The
  // others fail on a parent that is missing, is a file, is relative or is empty.
  const std::pair<std::string, std::string> cases[] = {
      {dir.path().string(), "..."},
      {dir.path().string(), " \t "},
      {(dir.path() / "missing").string(), "Site"},
      {(dir.path() / "a-file").string(), "Site"},
      {"relative/place", "Site"},
      {"", "Site"},
  };
  App app;
  for (const auto& [parent, name] : cases) {
    const Answer answer = call(app, "save_project", {{"parent", parent}, {"name", name}, {"files", Json::array()}});
    EXPECT_FALSE(answer.ok) << parent << " " << name;
    EXPECT_EQ(answer.value, "cannot_write") << parent << " " << name;
  }
  // The bridge refuses a NUL in a path; the core refuses it too.
  EXPECT_FALSE(save_project(dir.path().string() + std::string("\0/x", 3), "Site", {}, {}));
  // One comparison after all the cases is enough, since anything created by one of them would
  // still be there.
  EXPECT_EQ(read_tree(dir.path()), (std::map<std::string, std::string>{{"a-file", "x"}}));
}

TEST(SaveProject, ABadThirdFileLeavesNoTrace) {
  // The bad entries cover path separators, a reserved name, dot names, an empty name, a NUL, a
  // duplicate, unknown pictures, and encoding or eol values outside the accepted words. Line ends
  // are chosen by a word such as "crlf", not by the characters themselves.
  const Json bad_files[] = {
      Json::array({"css/site.css", "x"}),
      Json::array({"back\\slash.css", "x"}),
      Json::array({"aux.html", "x"}),
      Json::array({"..", "x"}),
      Json::array({".", "x"}),
      Json::array({"", "x"}),
      Json::array({std::string("nul\0.css", 8), "x"}),
      Json::array({"index.html", "again"}),  // a name given twice
      Json::parse(R"({"name": "missing.jpg", "picture": true})"),
      Json::parse(R"({"name": "../stars.jpg", "picture": true})"),
      Json::parse(R"({"name": "a.txt", "encoding": "UTF8"})"),
      Json::parse(R"({"name": "a.txt", "eol": "\r\n"})"),
  };
  App app;
  for (const Json& bad : bad_files) {
    TempFolder dir;
    // Two valid files come first, so a version that wrote files one by one without undoing them
    // would leave index.html and style.css behind.
    Json files = Json::array({Json::array({"index.html", "<p>one</p>"}), Json::array({"style.css", "p{}"}), bad});
    const Answer answer = call(app, "save_project", save_args(dir.path(), "Site", files));
    EXPECT_FALSE(answer.ok) << dump_json(bad);
    EXPECT_EQ(answer.value, "cannot_write") << dump_json(bad);
    EXPECT_TRUE(read_tree(dir.path()).empty()) << dump_json(bad);
  }
}

TEST(SaveProject, UndoKeepsWhatItDidNotMake) {
  // A folder that someone else filled is not removed by the undo.
  TempFolder dir;
  const fs::path folder = dir.path() / "Site";
  fs::create_directory(folder);
  dir.write("Site/.DS_Store", "finder");
  dir.write("Site/theirs.txt", "keep");
  UndoRecord undo;
  // Listing the folder makes it a candidate for removal, so it must survive because of what it
  // contains.
  undo.folders.push_back(folder);
  NamedFile files[2];
  files[0].name = "mine.txt";
  // The slash makes the second file fail after a valid first one, which gives the undo something
  // to take back.
  files[1].name = "bad/name";
  auto written = write_named_files(folder, files, MustNotExist::Yes, undo, {});
  ASSERT_FALSE(written);
  // The writer only fills the record; the caller runs the undo. Afterwards neither mine.txt nor
  // .DS_Store is expected, while theirs.txt keeps the folder in place.
  undo_created(undo);
  EXPECT_EQ(read_tree(dir.path()), (std::map<std::string, std::string>{{"Site", "folder"}, {"Site/theirs.txt", "keep"}}));
}

TEST(NamedFileRecord, RejectsWhatIsNotANamedFile) {
  // A record of the wrong shape is answered with a message naming the argument and the command,
  // not with cannot_write. Values are not converted: "yes" is no boolean and 5 is no string. An
  // empty array is reported like an object without a name, since the name is its first element.
  const std::pair<const char*, const char*> cases[] = {
      {R"(["a", "b", false, false, "", "", 1])",
       "invalid args `files` for command `save_project`: invalid length 7, expected struct NamedFile with at most 6 "
       "elements"},
      {R"("index.html")",
       "invalid args `files` for command `save_project`: invalid type: string \"index.html\", expected struct "
       "NamedFile"},
      {R"({"text": "x"})", "invalid args `files` for command `save_project`: missing field `name`"},
      {R"([])", "invalid args `files` for command `save_project`: missing field `name`"},
      {R"({"name": "a", "picture": "yes"})",
       "invalid args `files` for command `save_project`: invalid type: string \"yes\", expected a boolean"},
      {R"(["a", 5])", "invalid args `files` for command `save_project`: invalid type: integer `5`, expected a string"},
  };
  TempFolder dir;
  App app;
  for (const auto& [record, rejection] : cases) {
    const Answer answer = call(app, "save_project", save_args(dir.path(), "Site", Json::array({Json::parse(record)})));
    EXPECT_FALSE(answer.ok) << record;
    // The full message is compared, so a change in its wording breaks this test.
    EXPECT_EQ(answer.value, rejection) << record;
  }
  EXPECT_TRUE(read_tree(dir.path()).empty());
}

}  // namespace
}  // namespace qb
