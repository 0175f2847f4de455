// The bridge's permission table and its decision for one call.
#include <gtest/gtest.h>

#include <map>

#include "permissions.h"

namespace {

using qb::Content;
using qb::Route;

TEST(PermissionTable, NinetyThreeShellCommandsEachGrantedToTheMainWindowOnly) {
  const auto& table = qb::command_permissions();
  EXPECT_EQ(table.allowed.size(), 93u);
  EXPECT_TRUE(table.denied.empty());
  EXPECT_FALSE(table.check_own_commands);
  std::map<std::string, int> per_family;
  for (const auto& [name, grants] : table.allowed) {
    ASSERT_TRUE(name.starts_with("plugin:")) << name;
    per_family[name.substr(7, name.find('|') - 7)]++;
    ASSERT_EQ(grants.size(), 1u) << name;
    EXPECT_EQ(grants[0].context, Content::Local);
    EXPECT_EQ(grants[0].windows, std::vector<std::string>{"main"});
    EXPECT_TRUE(grants[0].webviews.empty());
  }
  const std::map<std::string, int> expected = {{"app", 8},   {"event", 4}, {"image", 5},   {"menu", 22}, {"path", 8},
                                               {"resources", 1}, {"tray", 12}, {"webview", 4}, {"window", 29}};
  EXPECT_EQ(per_family, expected);
}

TEST(PermissionTable, RoutesEachCall) {
  struct Case {
    const char* name;
    const char* window;
    Content content;
    Route route;
  };
  const Case cases[] = {
      {"read_files", "main", Content::Local, Route::Dispatch},
      {"no_such_command", "main", Content::Local, Route::Dispatch},  // answered by the dispatcher
      {"read_files", "main", Content::Remote, Route::Refused},
      {"plugin:window|start_dragging", "main", Content::Local, Route::Shell},
      {"plugin:window|internal_toggle_maximize", "main", Content::Local, Route::Shell},
      {"plugin:event|listen", "main", Content::Local, Route::Shell},
      {"plugin:window|start_dragging", "other", Content::Local, Route::Refused},
      {"plugin:window|start_dragging", "Main", Content::Local, Route::Refused},
      {"plugin:window|start_dragging", "main", Content::Remote, Route::Refused},
      {"plugin:window|set_title", "main", Content::Local, Route::Refused},
      {"plugin:window|close", "main", Content::Local, Route::Refused},
      {"plugin:window|show", "main", Content::Local, Route::Refused},
      {"plugin:app|exit", "main", Content::Local, Route::Refused},
      {"plugin:webview|print", "main", Content::Local, Route::Refused},
      {"plugin:dialog|message", "main", Content::Local, Route::Refused},
      {"plugin:opener|open_url", "main", Content::Local, Route::Refused},
      {"plugin:clipboard-manager|write_text", "main", Content::Local, Route::Refused},
      {"plugin:nothing|at_all", "main", Content::Local, Route::Refused},
  };
  for (const auto& c : cases)
    EXPECT_EQ(qb::route_call(qb::command_permissions(), c.name, c.window, c.window, c.content), c.route)
        << c.name << " in " << c.window;
}

TEST(PermissionTable, RefusalTextNamesTheFullCommand) {
  EXPECT_EQ(qb::acl_refusal_text("plugin:dialog|message"), "Command plugin:dialog|message not allowed by ACL");
}

TEST(PermissionTable, DeniedWinsOverAllowed) {
  qb::CommandPermissions table = qb::command_permissions();
  table.denied["plugin:window|title"] = {qb::CommandGrant{Content::Local, {"*"}, {}}};
  EXPECT_FALSE(qb::permitted(table, "plugin:window|title", "main", "main", Content::Local));
  EXPECT_TRUE(qb::permitted(table, "plugin:window|theme", "main", "main", Content::Local));
}

TEST(LabelPatterns, GlobOverTheWholeLabel) {
  struct Case {
    const char* pattern;
    const char* label;
    bool matches;
  };
  const Case cases[] = {
      {"main", "main", true},  {"main", "main2", false}, {"main", "MAIN", false}, {"ma*", "main", true},
      {"*", "", true},         {"m?in", "main", true},   {"m?in", "min", false},  {"*n", "main", true},
  };
  for (const auto& c : cases) EXPECT_EQ(qb::label_matches(c.pattern, c.label), c.matches) << c.pattern << " " << c.label;
}

}  // namespace
