#pragma once
// Which calls the bridge lets through. The page's own commands pass without
// a grant; a shell command ("plugin:" + family + "|" + name) passes only when
// the table grants it to the calling window.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

enum class Content { Local, Remote };

struct CommandGrant {
  Content context = Content::Local;
  std::vector<std::string> windows;   // label patterns
  std::vector<std::string> webviews;  // label patterns
};

struct CommandPermissions {
  std::map<std::string, std::vector<CommandGrant>> allowed;  // ordered bytewise
  std::map<std::string, std::vector<CommandGrant>> denied;
  bool check_own_commands = false;
};

// The table the main window runs under, built once.
const CommandPermissions& command_permissions();

// Glob patterns ("*" and "?"), case-sensitive, over the whole label.
bool label_matches(std::string_view pattern, std::string_view label);

bool permitted(const CommandPermissions& table, std::string_view name, std::string_view window,
               std::string_view webview, Content content);

enum class Route {
  Dispatch,  // one of the page's own commands (or a name the dispatcher answers as unknown)
  Shell,     // a granted shell command
  Refused,   // answered with `acl_refusal_text`
};

Route route_call(const CommandPermissions& table, std::string_view name, std::string_view window,
                 std::string_view webview, Content content);

std::string acl_refusal_text(std::string_view name);

}  // namespace qb
