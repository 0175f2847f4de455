// Every request is read strictly: a text nested too deep, a key given twice
// in a record, a lone surrogate are answered with the bridge's argument error,
// never a crash, a silently chosen value or a call left unanswered.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>

#include "app.h"
#include "commands/bridge_call.h"
#include "commands/command_table.h"
#include "dispatch/request.h"
#include "dispatch/dispatcher.h"
#include "support/dispatch_call.h"
#include "support/temp_folder.h"

namespace qb {
namespace {

using testing::Answer;
using testing::TempFolder;
namespace fs = std::filesystem;

// The call text as the relay hands it to the window's bridge, answered by
// the bridge's own reading and routing.
Answer call_text(App& app, const std::string& text) {
  auto done = std::make_shared<std::promise<std::pair<bool, Json>>>();
  auto future = done->get_future();
  answer_call_text(app, text, Content::Local,
                   Reply([done](bool ok, Json value) { done->set_value({ok, std::move(value)}); }), nullptr);
  if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    ADD_FAILURE() << "no answer";
    std::abort();
  }
  auto [ok, value] = future.get();
  return {true, ok, std::move(value)};
}

std::string text_of(const Answer& answer) {
  return answer.value.is_string() ? answer.value.get<std::string>() : dump_json(answer.value);
}

std::string brackets(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(StrictRequests, DeepOrRepeatedOrUnreadableTextsAreRefusedAndWriteNothing) {
  TempFolder dir;
  App app;
  const std::string a = (dir / "a.txt").string();
  const std::string site = dir.path().string();
  struct Case {
    const char* name;
    std::string text;
    std::string answer;  // prefix
  };
  const Case cases[] = {
      {"deep_paths", R"({"id":1,"name":"read_files","args":{"paths":)" + brackets(100000) + "}}",
       "invalid args `paths` for command `read_files`: recursion limit exceeded at line 1 column "},
      {"write_file_repeated_path",
       R"({"id":2,"name":"write_files","args":{"files":[{"path":")" + a + R"(","text":"x","path":")" + a + R"("}]}})",
       "invalid args `files` for command `write_files`: duplicate field `path` at line 1 column "},
      {"named_file_repeated_name",
       R"({"id":3,"name":"save_project","args":{"parent":")" + site +
           R"(","name":"Site","files":[{"name":"a.html","name":"b.html","text":"x"}]}})",
       "invalid args `files` for command `save_project`: duplicate field `name` at line 1 column "},
      {"menu_state_repeated_key",
       R"({"id":4,"name":"set_menu_state","args":{"menuState":{"hasTabs":true,"hasFolder":true,"dialogOpen":false,)"
       R"("anyChanged":true,"typingHelpers":true,"autosave":false,"anyChanged":true}}})",
       "invalid args `menuState` for command `set_menu_state`: duplicate field `anyChanged` at line 1 column "},
      // JSON.stringify writes a lone surrogate as an escape the reader refuses.
      {"lone_surrogate", R"({"id":5,"name":"write_files","args":{"files":[{"path":")" + a + R"(","text":"\ud800"}]}})",
       "invalid args `files` for command `write_files`: syntax error while parsing value - invalid string: "
       "surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF"},
      {"repeated_name_of_the_call", R"({"id":6,"name":"write_files","name":"read_files","args":{}})",
       "invalid args for command `write_files`: duplicate field `name` at line 1 column "},
      {"no_name", R"({"id":7,"args":{}})", "invalid args: missing field `name` at line 1 column "},
      {"not_a_call", "[1]", "invalid args: invalid type: sequence, expected a call at line 1 column "},
  };
  for (const auto& c : cases) {
    const Answer answer = call_text(app, c.text);
    EXPECT_FALSE(answer.ok) << c.name;
    EXPECT_TRUE(text_of(answer).starts_with(c.answer)) << c.name << ": " << text_of(answer);
  }
  EXPECT_TRUE(fs::is_empty(dir.path()));
  EXPECT_FALSE(app.state.any_changed.load());
}

TEST(StrictRequests, AWellFormedTextStillRuns) {
  TempFolder dir;
  App app;
  const std::string a = (dir / "a.txt").string();
  const Answer answer =
      call_text(app, R"({"id":1,"name":"write_files","args":{"files":[{"path":")" + a + R"(","text":"hi\n"}]}})");
  EXPECT_TRUE(answer.ok) << text_of(answer);
  std::ifstream in(a, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "hi\n");
}

// set_prefs reads its patch key by key, so a key given twice inside it costs
// only the object that holds it: the session given with a repeated key is
// ignored whole, the patch's other keys still apply, and nothing is refused.
TEST(StrictRequests, AKeyGivenTwiceInsideAPatchIgnoresOnlyItsObject) {
  App app;
  const auto set = [&](const std::string& args) {
    return call_text(app, R"({"id":1,"name":"set_prefs","args":)" + args + "}");
  };
  ASSERT_TRUE(set(R"({"patch":{"session":{"tabs":["/old.html"],"side":"shown"},"textSize":18}})").ok);
  struct Case {
    const char* name;
    const char* args;
    std::uint32_t text_size;  // afterwards
    bool autosave;
  };
  const Case cases[] = {
      {"tabs_twice_in_session", R"({"patch":{"textSize":20,"session":{"tabs":["/a.html"],"tabs":["/b.html"]}}})", 20,
       false},
      {"unknown_key_twice_in_session", R"({"patch":{"session":{"tabs":[],"x":1,"x":2},"autosave":true}})", 20, true},
      {"twice_in_an_object_inside_a_session_array", R"({"patch":{"session":[["/a.html"],null,{"a":1,"a":2}]}})", 20,
       true},
      {"twice_at_the_top_of_the_patch", R"({"patch":{"textSize":14,"textSize":15,"autosave":false}})", 20, true},
  };
  for (const auto& c : cases) {
    const Answer answer = set(c.args);
    EXPECT_TRUE(answer.ok) << c.name << ": " << text_of(answer);
    EXPECT_EQ(answer.value, Json(nullptr)) << c.name;
    auto prefs = app.state.prefs.lock();
    ASSERT_TRUE(prefs->values.session.has_value()) << c.name;
    EXPECT_EQ(prefs->values.session->tabs, std::vector<std::string>{"/old.html"}) << c.name;
    EXPECT_EQ(prefs->values.session->side, std::optional<std::string>("shown")) << c.name;
    EXPECT_EQ(prefs->values.text_size, c.text_size) << c.name;
    EXPECT_EQ(prefs->values.autosave, c.autosave) << c.name;
  }

  // Outside the patch a repeated key is refused as before, also after a
  // repeat inside it.
  const std::pair<const char*, const char*> refused[] = {
      {R"({"id":1,"name":"set_prefs","args":{"patch":{},"patch":{"textSize":20}}})",
       "invalid args `patch` for command `set_prefs`: duplicate field `patch` at line 1 column "},
      {R"({"id":1,"name":"set_prefs","args":{"patch":{"session":{"a":1,"a":2}}},"id":2})",
       "invalid args `patch` for command `set_prefs`: duplicate field `a` at line 1 column "},
  };
  for (const auto& [text, answer] : refused) {
    const Answer got = call_text(app, text);
    EXPECT_FALSE(got.ok) << text;
    EXPECT_TRUE(text_of(got).starts_with(answer)) << text << ": " << text_of(got);
  }
  EXPECT_EQ(app.state.prefs.lock()->values.text_size, 20u);

  // The command runner's bare arguments follow the same rule.
  const StrictJson bare = read_args_text("set_prefs", R"({"patch":{"session":{"tabs":[],"tabs":[]},"autosave":true}})", is_free_argument);
  ASSERT_TRUE(bare.value.has_value()) << describe_problem(bare.problem);
  EXPECT_TRUE((*bare.value)["patch"]["session"].is_discarded());
  EXPECT_EQ((*bare.value)["patch"]["autosave"], Json(true));
  EXPECT_FALSE(read_args_text("write_files", R"({"files":[{"path":"/a","path":"/b","text":""}]})", is_free_argument).value.has_value());
}

// A large call is read away from the thread that delivers calls and routed
// after the calls that came behind it; it keeps its number from its arrival,
// so an older patch read late never undoes a newer one, and a call read on
// another thread answers as it would have in place.
TEST(StrictRequests, ACallReadLateKeepsItsPlaceInThePagesOrder) {
  App app;
  const auto answered = [](std::shared_ptr<std::promise<std::pair<bool, Json>>> done) {
    return Reply([done](bool ok, Json value) { done->set_value({ok, std::move(value)}); });
  };
  const std::string older_text = R"({"id":1,"name":"set_prefs","args":{"patch":{"textSize":14,"autosave":true}}})";
  const std::uint64_t older = take_arrival();
  Request read = std::async(std::launch::async, [&] { return read_call_text(older_text); }).get();
  ASSERT_FALSE(read.problem.has_value());
  ASSERT_TRUE(call_text(app, R"({"id":2,"name":"set_prefs","args":{"patch":{"textSize":20}}})").ok);

  auto done = std::make_shared<std::promise<std::pair<bool, Json>>>();
  auto future = done->get_future();
  answer_request(app, std::move(read), Content::Local, answered(done), nullptr, older);
  ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_TRUE(future.get().first);
  auto prefs = app.state.prefs.lock();
  EXPECT_EQ(prefs->values.text_size, 20u);
  EXPECT_TRUE(prefs->values.autosave);
}

// Read away from the delivering thread, only the window's own shell
// commands and the commands that run at once go back to it.
TEST(StrictRequests, OnlyShellAndAtOnceCallsGoBackToTheDeliveringThread) {
  const std::pair<const char*, bool> cases[] = {
      {R"({"id":1,"name":"write_files","args":{"files":[]}})", false},
      {R"({"id":1,"name":"take_open_requests","args":{}})", true},
      {R"({"id":1,"name":"test_queue_open","args":{"paths":[]}})", true},
      {R"({"id":1,"name":"plugin:window|start_dragging","args":{}})", true},
      {R"({"id":1,"name":"no_such_command","args":{}})", false},
      {R"({"id":1,"name":"take_open_requests","args":{"a":1,"a":2}})", false},
  };
  for (const auto& [text, back] : cases)
    EXPECT_EQ(answers_on_delivering_thread(read_call_text(text), Content::Local), back) << text;
}

// Runs quillbay-call with `input` on its standard input; answers its output
// and exit status. A crash shows as a signal status instead of an answer.
std::pair<std::string, int> run_call(const std::string& arguments, const std::string& input_file) {
  const std::string command = std::string(QUILLBAY_CALL) + " " + arguments + " < " + input_file + " 2>&1";
  FILE* out = ::popen(command.c_str(), "r");
  if (!out) return {"", -1};
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, n);
  return {text, ::pclose(out)};
}

TEST(StrictRequests, TheCommandRunnerAnswersDeepAndRepeatedTextsInBothModes) {
  TempFolder dir;
  const std::string a = (dir / "a.txt").string();
  const std::string lines = (dir / "lines.txt").string();
  {
    std::ofstream out(lines);
    out << R"({"cmd":"read_files","args":{"paths":)" << brackets(100000) << "}}\n";
    out << R"({"cmd":"write_files","args":{"files":[{"path":")" << a << R"(","text":"x","text":"y"}]}})" << "\n";
  }
  auto [text, status] = run_call("--lines", lines);
  ASSERT_TRUE(WIFEXITED(status)) << text;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const auto newline = text.find('\n');
  ASSERT_NE(newline, std::string::npos) << text;
  EXPECT_TRUE(text.starts_with(
      R"({"error":"invalid args `paths` for command `read_files`: recursion limit exceeded at line 1 column )"))
      << text;
  EXPECT_TRUE(text.substr(newline + 1)
                  .starts_with(R"({"error":"invalid args `files` for command `write_files`: duplicate field `text`)"))
      << text;
  EXPECT_FALSE(fs::exists(a));

  // One argument of a command line holds at most 128 KiB on Linux, so the
  // single-call form gets as deep a text as fits.
  const std::string empty = (dir / "empty.txt").string();
  std::ofstream{empty};
  auto [single, single_status] = run_call("read_files '{\"paths\":" + brackets(60000) + "}'", empty);
  ASSERT_TRUE(WIFEXITED(single_status)) << single;
  EXPECT_EQ(WEXITSTATUS(single_status), 1);
  EXPECT_TRUE(single.starts_with("invalid args `paths` for command `read_files`: recursion limit exceeded")) << single;
}

}  // namespace
}  // namespace qb
