#include "menu_state.h"

#include <algorithm>
#include <array>

#include "menu_table.h"

namespace qb {
namespace {

constexpr std::array<std::string_view, 15> kNeedsTab = {
    "add-file", "rename", "undo-rename", "save",   "save-copy", "close-tab", "show-folder", "tidy",
    "fold",     "unfold", "unfold-all",  "point",  "safari",    "help-word", "toggle-side"};

constexpr std::array<std::string_view, 3> kAllowedInDialog = {"undo", "redo", "select-all"};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

// Blocked while a dialog is open: every table id but undo, redo and
// select-all, and the My Page Side check item.
bool dialog_blocked(std::string_view id) {
  if (id == "toggle-side") return true;
  if (contains(kAllowedInDialog, id)) return false;
  const auto rows = menu_rows();
  return std::any_of(rows.begin(), rows.end(), [&](const MenuRow& row) { return row.id == id; });
}

}  // namespace

ReadError read_menu_state(const Json& value, MenuState& out) {
  static constexpr std::string_view kFields[] = {"hasTabs",  "hasFolder", "dialogOpen", "anyChanged",
                                                 "typingHelpers", "autosave", "boxes", "pointable",
                                                 "sideShown", "renamable", "undoRename"};
  MenuState state;
  StructReader reader(value, "MenuState", kFields);
  reader.required<bool>(0, state.has_tabs, read_bool);
  reader.required<bool>(1, state.has_folder, read_bool);
  reader.required<bool>(2, state.dialog_open, read_bool);
  reader.required<bool>(3, state.any_changed, read_bool);
  reader.required<bool>(4, state.typing_helpers, read_bool);
  reader.required<bool>(5, state.autosave, read_bool);
  reader.optional<bool>(6, state.boxes, read_bool);
  reader.optional<bool>(7, state.pointable, read_bool);
  reader.optional<bool>(8, state.side_shown, read_bool);
  reader.optional<bool>(9, state.renamable, read_bool);
  reader.optional<bool>(10, state.undo_rename, read_bool);
  if (reader.error()) return reader.error();
  out = state;
  return std::nullopt;
}

bool menu_item_enabled(std::string_view id, bool has_tabs, bool has_folder, bool dialog_open) {
  if (dialog_open && dialog_blocked(id)) return false;
  if (!has_tabs && contains(kNeedsTab, id)) return false;
  if (id == "show-folder") return has_folder;
  return true;
}

std::vector<MenuItemState> plan_menu(const MenuState& s) {
  std::vector<MenuItemState> plan;
  plan.reserve(menu_rows().size() + check_rows().size());
  for (const MenuRow& row : menu_rows()) {
    bool enabled = menu_item_enabled(row.id, s.has_tabs, s.has_folder, s.dialog_open);
    if (enabled) {
      if (row.id == "point") enabled = s.pointable;
      if (row.id == "rename") enabled = s.renamable;
      if (row.id == "undo-rename") enabled = s.undo_rename;
    }
    plan.push_back({row.id, enabled, std::nullopt});
  }
  plan.push_back({"typing-helpers", !s.dialog_open, s.typing_helpers});
  plan.push_back({"autosave", !s.dialog_open, s.autosave});
  plan.push_back({"boxes", s.side_shown && s.has_tabs && !s.dialog_open, s.boxes});
  plan.push_back({"toggle-side", menu_item_enabled("toggle-side", s.has_tabs, s.has_folder, s.dialog_open),
                  s.side_shown});
  return plan;
}

}  // namespace qb
