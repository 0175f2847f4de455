#include <future>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app.h"
#include "commands/command_table.h"
#include "dispatch/dispatcher.h"
#include "support/dispatch_call.h"

namespace qb {
namespace {

using testing::Answer;
using testing::call;

TEST(CommandTable, HoldsSixtyFourDistinctNames) {
  std::set<std::string_view> names;
  for (const auto& spec : command_table()) names.insert(spec.name);
  EXPECT_EQ(names.size(), 64u);
}

TEST(CommandTable, RecordArgumentsOfBuiltCommandsHaveChecks) {
  for (const auto& spec : command_table()) {
    if (!spec.body) continue;
    for (const auto& arg : spec.args) {
      if (arg.type == ArgType::Records || arg.type == ArgType::Record) {
        EXPECT_NE(arg.check, nullptr) << spec.name << " " << arg.key;
      }
    }
  }
}

TEST(Dispatch, NamesMatchExactly) {
  App app;
  for (const char* name : {"GET_LAUNCH_FLAGS", " get_launch_flags", "get_launch_flags ", "get_launch_flagss", ""}) {
    Answer answer = call(app, name, Json::object());
    EXPECT_FALSE(answer.handled) << name;
  }
  EXPECT_EQ(not_found_text("Read_files"), "Command Read_files not found");
  EXPECT_TRUE(call(app, "get_launch_flags", Json::object()).handled);
}

TEST(Dispatch, UnbuiltCommandsAreNotFound) {
  App app;
  for (const auto& spec : command_table()) {
    if (!spec.body) {
      EXPECT_FALSE(call(app, std::string(spec.name), Json::object()).handled) << spec.name;
    }
  }
}

TEST(Dispatch, LaunchFlagsAnswerInDeclaredOrder) {
  App app;
  Answer answer = call(app, "get_launch_flags", Json::parse(R"({"ignored": 1})"));
  ASSERT_TRUE(answer.ok);
  EXPECT_EQ(dump_json(answer.value), R"({"speedCheck":false,"speedStart":null,"selfTest":null,"smokeTest":false})");
}

// The fault switch of the window checks reaches the page only in a test run,
// and is never taken for a path to open.
TEST(Dispatch, TestFaultReachesOnlyATestRun) {
  struct Case {
    std::vector<std::string> argv;
    const char* reply;
  };
  const Case cases[] = {
      {{"quillbay", "--test-fault=boot"}, R"({"speedCheck":false,"speedStart":null,"selfTest":null,"smokeTest":false})"},
      {{"quillbay", "--smoke-test", "--test-fault=start"},
       R"({"speedCheck":false,"speedStart":null,"selfTest":null,"smokeTest":true,"testFault":"start"})"},
      {{"quillbay", "--test-fault=boot", "--self-test=x"},
       R"({"speedCheck":false,"speedStart":null,"selfTest":"x","smokeTest":false,"testFault":"boot"})"},
  };
  for (const Case& c : cases) {
    App app;
    app.state.launch = parse_launch_flags(c.argv);
    EXPECT_TRUE(app.state.launch.args.empty()) << c.argv[1];
    Answer answer = call(app, "get_launch_flags", Json::object());
    ASSERT_TRUE(answer.ok);
    EXPECT_EQ(dump_json(answer.value), c.reply) << c.argv[1];
  }
}

// The argument reader is tested through the table rows it serves.
struct ArgCase {
  const char* command;
  const char* args;
  const char* rejection;  // null: accepted

  friend void PrintTo(const ArgCase& c, std::ostream* out) { *out << c.command << " " << c.args; }
};

class ArgReading : public ::testing::TestWithParam<ArgCase> {};

TEST_P(ArgReading, AcceptsOrRejectsWithTheExactText) {
  const ArgCase& c = GetParam();
  const CommandSpec* spec = nullptr;
  for (const auto& row : command_table())
    if (row.name == c.command) spec = &row;
  ASSERT_NE(spec, nullptr);
  auto error = check_args(*spec, Json::parse(c.args));
  if (c.rejection)
    EXPECT_EQ(error.value_or("(accepted)"), c.rejection);
  else
    EXPECT_FALSE(error) << *error;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ArgReading,
    ::testing::Values(
        ArgCase{"copy_text", "{}",
                "invalid args `text` for command `copy_text`: command copy_text missing required key text"},
        ArgCase{"copy_text", R"({"text": null})",
                "invalid args `text` for command `copy_text`: invalid type: null, expected a string"},
        ArgCase{"copy_text", R"({"text": 5})",
                "invalid args `text` for command `copy_text`: invalid type: integer `5`, expected a string"},
        ArgCase{"copy_text", R"({"text": "", "more": 1})", nullptr},
        ArgCase{"pick_folder", "{}", nullptr}, ArgCase{"pick_folder", R"({"start": null})", nullptr},
        ArgCase{"pick_folder", R"({"start": true})",
                "invalid args `start` for command `pick_folder`: invalid type: boolean `true`, expected a string"},
        ArgCase{"test_make_tree", R"({"path": "/x", "count": 2.5})",
                "invalid args `count` for command `test_make_tree`: invalid type: floating point `2.5`, expected u64"},
        ArgCase{"test_make_tree", R"({"path": "/x", "count": -1})",
                "invalid args `count` for command `test_make_tree`: invalid value: integer `-1`, expected u64"},
        ArgCase{"test_make_tree", R"({"path": "/x", "count": 18446744073709551615})", nullptr},
        ArgCase{"test_set_window_size", R"({"width": 800, "height": 800.5})", nullptr},
        ArgCase{"test_write_bytes", R"({"path": "/x", "bytes": [0, 255]})", nullptr},
        ArgCase{"test_write_bytes", R"({"path": "/x", "bytes": [0, 256]})",
                "invalid args `bytes` for command `test_write_bytes`: invalid value: integer `256`, expected u8"},
        ArgCase{"test_write_bytes", R"({"path": "/x", "bytes": "AA=="})",
                "invalid args `bytes` for command `test_write_bytes`: invalid type: string \"AA==\", expected a sequence"},
        ArgCase{"read_files", R"({"paths": ["a", 1]})",
                "invalid args `paths` for command `read_files`: invalid type: integer `1`, expected a string"},
        ArgCase{"file_name_free", R"({"tabs": [], "file": "a.css"})", nullptr},
        ArgCase{"set_prefs", R"({"patch": null})", nullptr},
        ArgCase{"set_prefs", "{}",
                "invalid args `patch` for command `set_prefs`: command set_prefs missing required key patch"}));

}  // namespace
}  // namespace qb
