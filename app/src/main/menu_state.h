#pragma once
// What the page says the menu should enable and check, and the rules that
// turn it into the state of every item.
#include <optional>
#include <string_view>
#include <vector>

#include "dispatch/json_reader.h"

namespace qb {

struct MenuState {
  bool has_tabs = false;
  bool has_folder = false;
  bool dialog_open = false;
  bool any_changed = false;
  bool typing_helpers = false;
  bool autosave = false;
  bool boxes = false;
  bool pointable = false;
  bool side_shown = false;
  bool renamable = false;
  bool undo_rename = false;
};

// An object with the six required keys, or an array of six to eleven
// booleans in declared order.
ReadError read_menu_state(const Json& value, MenuState& out);

// Enabled by the general rules (dialog open, no tab, no folder).
bool menu_item_enabled(std::string_view id, bool has_tabs, bool has_folder, bool dialog_open);

struct MenuItemState {
  std::string_view id;
  bool enabled = true;
  std::optional<bool> checked;  // check items only
};

// The state of the 50 table items in table order, then the check items
// typing-helpers, autosave, boxes, toggle-side.
std::vector<MenuItemState> plan_menu(const MenuState& state);

}  // namespace qb
