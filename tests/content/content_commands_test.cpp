// The content commands as the page calls them: through the dispatcher, and
// through a copy of quillbay-call that finds a fixture gallery beside it,
// for the real replies and standard error lines.
#include <cstdio>
#include <filesystem>
#include <string>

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
  const struct {
    const char* name;
    const char* args;
    const char* want;
  } cases[] = {
      {"samples", "{}", "[]"},
      {"help_index", "{}", R"({"groups":[],"topics":[]})"},
      {"help_topic", R"({"id":"bones"})", "null"},
      {"open_practice", R"({"topicId":""})", "null"},
      {"open_sample", R"({"id":""})", "null"},
      {"new_project", R"({"style":"Inline"})", "null"},
      {"new_file", R"({"kind":"code","stem":"a"})", "null"},
      {"new_file", R"({"kind":"html","stem":""})", "null"},
      {"new_file", R"({"kind":"html","stem":"a","css":null})", "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(dump_json(reply(app, c.name, Json::parse(c.args))), c.want) << c.name << c.args;

  for (const char* args : {R"({"kind":"html"})", R"({"kind":"html","stem":5})", R"({"kind":"html","stem":"a","css":1})"}) {
    const auto answer = call(app, "new_file", Json::parse(args));
    EXPECT_TRUE(answer.handled);
    EXPECT_FALSE(answer.ok) << args << " was not rejected";
  }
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
  EXPECT_EQ(samples.out,
            R"([{"id":"template-forest","title":"Forest","blurb":"Trees","style":"file","group":"template",)"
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
  EXPECT_EQ(run.out, R"({"ok":[]})" "\n" R"({"ok":[]})" "\n");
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
