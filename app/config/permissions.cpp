/*
 * Decides whether a call by name goes to the page's own dispatcher, to the shell or is refused.
 * command_permissions expands the family lists once into a table keyed by full command name.
 * route_call lets local calls to own commands through first and asks permitted about the others,
 * which checks denials before grants and matches window and webview labels with glob. The
 * functions take the table as an argument, so they also work on tables other than the built one.
 */
#include "permissions.h"

namespace qb {
namespace {

// One group of shell commands sharing a prefix. The views point at string literals, so they stay
// valid for the whole run.
struct Family {
  std::string_view name;
  std::vector<std::string_view> commands;
};

// The default sets of the nine shell families, plus the one explicit grant
// (start_dragging) the page's drag regions need. Nothing of the clipboard,
// dialog or opener families: the page reaches those through its own commands,
// whose bodies decide what they copy, pick or open.
const std::vector<Family>& granted_families() {
  static const std::vector<Family> kFamilies = {
      {"app",
       {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "supports_multiple_windows",
        "shell_version", "version"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"menu",
       {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup", "prepend",
        "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp",
        "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon", "set_text",
        "text"}},
      {"path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"}},
      {"resources", {"close"}},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template",
        "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
      {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
      {"window",
       {"activity_name", "available_monitors", "current_monitor", "cursor_position", "get_all_windows",
        "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top", "is_closable",
        "is_decorated", "is_enabled", "is_focused", "is_fullscreen", "is_maximizable", "is_maximized",
        "is_minimizable", "is_minimized", "is_resizable", "is_visible", "monitor_from_point", "outer_position",
        "outer_size", "primary_monitor", "scale_factor", "scene_identifier", "start_dragging", "theme", "title"}},
  };
  return kFamilies;
}

// Matches the whole text, byte by byte. For "ma*n" against "main", the star is noted at pattern
// position 2, "n" fails on "i", the star takes in that "i", and "n" then matches the last letter.
bool glob(std::string_view pattern, std::string_view text) {
  // Iterative matcher with one backtrack point: linear enough for labels.
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // Remember the star and where its run starts in the text; at first it covers nothing.
      star = p++;
      mark = t;
    } else if (star != std::string_view::npos) {
      // On a mismatch, go back to just after the latest star and let it cover one more byte.
      // Earlier stars need no retry, since the latest one can absorb whatever they would have.
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The text is used up, so the pattern matches only if nothing but stars was left over.
  return p == pattern.size();
}

// The context must agree first; after that one matching webview or window pattern is enough. A
// grant with both lists empty matches nothing.
bool grant_matches(const CommandGrant& grant, std::string_view window, std::string_view webview, Content content) {
  if (grant.context != content) return false;
  for (const auto& pattern : grant.webviews)
    if (glob(pattern, webview)) return true;
  for (const auto& pattern : grant.windows)
    if (glob(pattern, window)) return true;
  return false;
}

}  // namespace

bool label_matches(std::string_view pattern, std::string_view label) { return glob(pattern, label); }

const CommandPermissions& command_permissions() {
  // A function-local static is initialised once even when several threads call at the same time,
  // and the table is const afterwards.
  static const CommandPermissions kTable = [] {
    CommandPermissions table;
    for (const auto& family : granted_families())
      for (const auto command : family.commands)
        table.allowed["plugin:" + std::string(family.name) + "|" + std::string(command)] = {
            CommandGrant{Content::Local, {"main"}, {}}};
    return table;
  }();
  return kTable;
}

bool permitted(const CommandPermissions& table, std::string_view name, std::string_view window,
               std::string_view webview, Content content) {
  const std::string key(name);
  // Denials come before grants and look only at the context: one with the same context refuses the
  // command whatever its label patterns say.
  if (auto it = table.denied.find(key); it != table.denied.end())
    for (const auto& grant : it->second)
      if (grant.context == content) return false;
  auto it = table.allowed.find(key);
  // A name missing from the table is refused, so a new shell command needs an entry in the family
  // lists.
  if (it == table.allowed.end()) return false;
  for (const auto& grant : it->second)
    if (grant_matches(grant, window, webview, content)) return true;
  return false;
}

Route route_call(const CommandPermissions& table, std::string_view name, std::string_view window,
                 std::string_view webview, Content content) {
  // Own commands skip the table only for local content and only while check_own_commands is off;
  // otherwise they need a grant like the shell commands.
  if (!name.starts_with("plugin:") && content == Content::Local && !table.check_own_commands) return Route::Dispatch;
  return permitted(table, name, window, webview, content) ? Route::Shell : Route::Refused;
}

std::string acl_refusal_text(std::string_view name) {
  return "Command " + std::string(name) + " not allowed by ACL";
}

}  // namespace qb
