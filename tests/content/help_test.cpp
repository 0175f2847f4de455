// The Help answers on a fixture document: the platform wording, the index
// summaries, whole topics and practice sets.
#include <gtest/gtest.h>

#include "content/help.h"
#include "content/platform_wording.h"

namespace qb {
namespace {

TEST(PlatformWording, RewritesShortcutsBrowserAndWholeMacWords) {
  const struct {
    const char* text;
    const char* want;
  } cases[] = {
      {"Cmd+S", "Ctrl+S"},
      {"Cmd+Alt+[ and Cmd+Alt+]", "Ctrl+Shift+[ and Ctrl+Shift+]"},
      {"Cmd+Alt+F", "Ctrl+Alt+F"},
      {"cmd+s", "cmd+s"},
      {"Cmd then S", "Cmd then S"},
      {"Mac at the start", "Mac at the start"},
      {"Save it on your Mac.", "Save it on your computer."},
      {"two Macs here", "two computers here"},
      {"ends with Mac", "ends with computer"},
      {"on a MacBook", "on a MacBook"},
      {"Time Machine", "Time Machine"},
      {"a Macro", "a Macro"},
      {"Mac2 and Mac", "Mac2 and computer"},
      {"Open it in Safari", "Open it in your browser"},
      {"Ctrl+Tab", "Ctrl+Tab"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(platform_text(c.text), c.want) << c.text;

  auto value = nlohmann::json::parse(R"({"Safari": ["Cmd+S", 5, null, true, {"Safari": "a Mac"}], "n": 1.5})");
  apply_platform_wording(value);
  EXPECT_EQ(value.dump(), R"({"Safari":["Ctrl+S",5,null,true,{"Safari":"a computer"}],"n":1.5})");
}

const char* kDocument = R"({
  "groups": [{"id": "start", "title": "Start here", "line": "Use your Mac"}],
  "topics": [
    {"id": "bones", "group": "start", "kind": "lesson", "title": "Bones", "short": "Bones", "keywords": "html Cmd+S",
     "explain": "On a Mac", "legend": [{"means": "your Mac", "word": "h1"}],
     "files": [{"name": "my-page.html", "code": "<p>your Mac</p>"}, ["sun.jpg", "", true, true]]},
    {"id": "want-red-text", "group": "recipes", "kind": "recipe", "section": "Text", "title": "Red text",
     "short": "Red", "keywords": "color", "ways": []},
    "not a topic",
    {"id": 5, "title": "numbered"},
    {"id": "no-short", "files": []},
    {"id": "files-object", "short": "F", "files": {"name": "a"}},
    {"id": "no-files", "short": "N"},
    {"id": "bad-file", "short": "B", "files": [{"code": "x"}]},
    {"id": "bones", "short": "Second bones", "files": []}
  ]
})";

TEST(HelpAnswers, IndexSummariesKeepSevenKeysInByteOrder) {
  const auto document = nlohmann::json::parse(kDocument);
  const nlohmann::json index = help_index(document);
  EXPECT_EQ(index.begin().key(), "groups");
  EXPECT_EQ(index["groups"][0]["line"], "Use your computer");
  const auto& topics = index["topics"];
  ASSERT_EQ(topics.size(), 9u);
  EXPECT_EQ(topics[0].dump(),
            R"({"group":"start","id":"bones","keywords":"html Ctrl+S","kind":"lesson","short":"Bones","title":"Bones"})");
  EXPECT_EQ(topics[1]["section"], "Text");
  EXPECT_EQ(topics[2].dump(), "{}");
  EXPECT_EQ(topics[3].dump(), R"({"id":5,"title":"numbered"})");

  EXPECT_EQ(help_index(nlohmann::json::parse(R"({"topics": {}})")).dump(), R"({"groups":[],"topics":[]})");
}

TEST(HelpAnswers, TopicsAreFoundByExactIdAndReworded) {
  const auto document = nlohmann::json::parse(kDocument);
  const auto bones = help_topic(document, "bones");
  ASSERT_TRUE(bones);
  EXPECT_EQ((*bones)["explain"], "On a computer");
  EXPECT_EQ((*bones)["legend"][0].dump(), R"({"means":"your computer","word":"h1"})");
  EXPECT_EQ((*bones)["files"][0]["code"], "<p>your computer</p>");
  EXPECT_EQ(find_topic(document, "bones"), &document["topics"][0]) << "the first of two equal ids";
  EXPECT_EQ((*find_topic(document, "bones"))["files"][0]["code"], "<p>your Mac</p>") << "the document is untouched";
  for (const char* id : {"", "Bones", "5", "missing", "not a topic"}) EXPECT_FALSE(help_topic(document, id)) << id;
  EXPECT_EQ(find_topic(nlohmann::json::parse(R"({"topics": 1})"), "bones"), nullptr);
}

TEST(HelpAnswers, PracticeSetsReadFilesAsRecordsWithoutRewording) {
  const auto document = nlohmann::json::parse(kDocument);
  const auto bones = practice_project(document, "bones");
  ASSERT_TRUE(bones);
  EXPECT_EQ(bones->id, "bones");
  EXPECT_EQ(bones->name, "Bones");
  ASSERT_EQ(bones->files.size(), 2u);
  EXPECT_EQ(bones->files[0].code, "<p>your Mac</p>");
  EXPECT_TRUE(bones->files[1].picture && bones->files[1].hidden);
  EXPECT_EQ(bones->files[1].code, "");
  for (const char* id : {"no-short", "files-object", "no-files", "bad-file", "want-red-text", "missing"})
    EXPECT_FALSE(practice_project(document, id)) << id;
}

}  // namespace
}  // namespace qb
