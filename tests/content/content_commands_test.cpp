// The content commands as the page calls them: through the dispatcher, and
// through a copy of quillbay-call that finds a fixture gallery beside it,
// for the real replies and standard error lines.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app.h"
#include "support/dispatch_call.h"
#include "support/temp_folder.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using testing::call;
using testing::reply;
using testing::TempFolder;

TEST(ContentCommands, AnswerThroughTheDispatcher) {
  App app;
  // The built-in samples come first, in their document's order.
  const Json samples = reply(app, "samples", Json::object());
  std::vector<std::string> ids;
  for (const auto& sample : samples) ids.push_back(sample["id"].get<std::string>());
  ASSERT_GE(ids.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(ids.begin(), ids.begin() + 5),
            (std::vector<std::string>{"space-poster", "space-club", "my-hobby", "pancakes", "gallery"}));
  const Json index = reply(app, "help_index", Json::object());
  EXPECT_EQ(index["groups"].size(), 8u);
  EXPECT_EQ(index["topics"].size(), 100u);
  EXPECT_EQ(reply(app, "help_topic", Json::parse(R"({"id":"bones"})"))["short"], "Bones");
  EXPECT_EQ(reply(app, "new_file", Json::parse(R"({"kind":"html","stem":"a","css":null})"))["file"], "a.html");

  const struct {
    const char* name;
    const char* args;
    const char* want;
  } cases[] = {
      {"help_topic", R"({"id":"no-such-topic"})", "null"},
      {"open_practice", R"({"topicId":""})", "null"},
      {"open_sample", R"({"id":""})", "null"},
      {"new_project", R"({"style":"Inline"})", "null"},
      {"new_file", R"({"kind":"code","stem":"a"})", "null"},
      {"new_file", R"({"kind":"html","stem":""})", "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(dump_json(reply(app, c.name, Json::parse(c.args))), c.want) << c.name << c.args;

  for (const char* args : {R"({"kind":"html"})", R"({"kind":"html","stem":5})", R"({"kind":"html","stem":"a","css":1})"}) {
    const auto answer = call(app, "new_file", Json::parse(args));
    EXPECT_TRUE(answer.handled);
    EXPECT_FALSE(answer.ok) << args << " was not rejected";
  }
}

// Every topic of the index answers: its practice set, or null for the 13
// topics that have no files, and its texts in this platform's words.
TEST(ContentCommands, EveryTopicAnswersItsPracticeInLinuxWords) {
  App app;
  const Json index = reply(app, "help_index", Json::object());
  ASSERT_EQ(index["topics"].size(), 100u);
  int without_files = 0;
  for (const auto& summary : index["topics"]) {
    const std::string id = summary["id"].get<std::string>();
    const Json practice = reply(app, "open_practice", Json{{"topicId", id}});
    if (practice.is_null()) {
      ++without_files;
    } else {
      EXPECT_TRUE(practice.is_object()) << id;
    }
    const Json topic = reply(app, "help_topic", Json{{"id", id}});
    ASSERT_TRUE(topic.is_object()) << id;
    const std::string text = dump_json(topic);
    for (const char* word : {"Cmd+", "Safari", " Mac"}) EXPECT_EQ(text.find(word), std::string::npos) << id << " still says " << word;
  }
  EXPECT_EQ(without_files, 13);
}

struct CallRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs a copy of quillbay-call that lives in `folder`, so its gallery is
// `folder/gallery`.
CallRun run_beside(const TempFolder& folder, const std::string& arguments, const std::string& input = "") {
  const fs::path program = folder / "quillbay-call";
  if (!fs::exists(program)) fs::copy_file(QUILLBAY_CALL, program);
  const fs::path in = folder / "stdin.txt";
  const fs::path err = folder / "stderr.txt";
  folder.write("stdin.txt", input);
  const std::string command = program.string() + " " + arguments + " < " + in.string() + " 2> " + err.string();
  CallRun run;
  FILE* out = ::popen(command.c_str(), "r");
  if (!out) return run;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) run.out.append(buffer, n);
  run.status = ::pclose(out);
  run.err = testing::read_bytes(err);
  return run;
}

TEST(ContentCommands, GalleryTemplatesReachTheNewDialog) {
  TempFolder folder;
  folder.write("gallery/templates.json", R"([
    {"id": "template-forest", "title": "Forest", "name": "Forest", "style": "file", "blurb": "Trees",
     "group": "template", "shows": ["a header"], "accent": "#0B6E69", "category": "science",
     "layout": "two columns", "needs": ["display: grid"], "extra": {"skipped": true},
     "files": [["index.html", "<p>Mac</p>"], {"name": "forest-1.webp", "hidden": true, "picture": true}]}
  ])");
  const CallRun samples = run_beside(folder, "samples");
  EXPECT_EQ(samples.status, 0);
  // The templates follow the built-in samples.
  EXPECT_TRUE(samples.out.starts_with(R"([{"id":"space-poster",)")) << samples.out;
  const auto templates = samples.out.find(R"({"id":"template-forest",)");
  ASSERT_NE(templates, std::string::npos);
  EXPECT_EQ(samples.out.substr(templates),
            R"({"id":"template-forest","title":"Forest","blurb":"Trees","style":"file","group":"template",)"
            R"("shows":["a header"],"accent":"#0B6E69","category":"science","layout":"two columns",)"
            R"("needs":["display: grid"]}])" "\n");
  EXPECT_EQ(samples.err, "");

  const CallRun opened = run_beside(folder, R"(open_sample '{"id":"template-forest"}')");
  EXPECT_EQ(opened.out,
            R"({"id":"template-forest","name":"Forest","files":[{"name":"index.html","code":"<p>Mac</p>","hidden":false},)"
            R"({"name":"forest-1.webp","code":"","hidden":true,"picture":true}]})" "\n");
}

TEST(ContentCommands, ABrokenTemplatesFileWritesOneLineForTwoCalls) {
  TempFolder folder;
  folder.write("gallery/templates.json", R"([{"id": "template-a", "id": "template-b"}])");
  const std::string line = R"({"cmd":"samples","args":{}})" "\n";
  const CallRun run = run_beside(folder, "--lines", line + line);
  EXPECT_EQ(run.status, 0);
  // Both answers hold the built-in samples alone.
  const auto first_end = run.out.find('\n');
  ASSERT_NE(first_end, std::string::npos);
  const std::string first = run.out.substr(0, first_end + 1);
  EXPECT_TRUE(first.starts_with(R"({"ok":[{"id":"space-poster",)")) << first;
  EXPECT_EQ(first.find("template-"), std::string::npos);
  EXPECT_EQ(run.out, first + first);
  EXPECT_EQ(run.err, (folder / "gallery" / "templates.json").string() + ": duplicate field `id` at line 1 column 26\n");
}

TEST(ContentCommands, AMissingGalleryFolderWritesItsLineOnce) {
  TempFolder folder;
  const std::string line = R"({"cmd":"open_sample","args":{"id":"template-a"}})" "\n";
  const CallRun run = run_beside(folder, "--lines", line + line);
  EXPECT_EQ(run.out, R"({"ok":null})" "\n" R"({"ok":null})" "\n");
  EXPECT_EQ(run.err, (folder / "gallery" / "templates.json").string() + ": No such file or directory\n");
}

}  // namespace
}  // namespace qb
