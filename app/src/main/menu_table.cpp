#include "menu_table.h"

#include <array>

namespace qb {
namespace {

constexpr std::array<MenuRow, 50> kRows = {{
    {1, "new", "New Project...", "CmdOrCtrl+N"},
    {1, "open", "Open...", "CmdOrCtrl+O"},
    {1, "add-file", "New File...", "CmdOrCtrl+Shift+N"},
    {1, "save", "Save", "CmdOrCtrl+S"},
    {1, "save-copy", "Save a Copy...", "CmdOrCtrl+Shift+S"},
    {2, "rename", "Change Name...", ""},
    {2, "undo-rename", "Undo Change Name", ""},
    {2, "close-tab", "Close Tab", "CmdOrCtrl+W"},
    {2, "show-folder", "Show Project Folder", ""},
    {3, "undo", "Undo", "CmdOrCtrl+Z"},
    {3, "redo", "Redo", "CmdOrCtrl+Shift+Z"},
    {4, "select-all", "Select All", "CmdOrCtrl+A"},
    {5, "find", "Find", "CmdOrCtrl+F"},
    {5, "find-next", "Find Next", "CmdOrCtrl+G"},
    {5, "find-prev", "Find Previous", "CmdOrCtrl+Shift+G"},
    {5, "replace", "Replace", "CmdOrCtrl+Alt+F"},
    {6, "comment", "Comment Line", "CmdOrCtrl+/"},
    {6, "tidy", "Tidy Indents", "CmdOrCtrl+Shift+I"},
    {7, "fold", "Fold This Part", "Ctrl+Shift+["},
    {7, "unfold", "Unfold This Part", "Ctrl+Shift+]"},
    {7, "unfold-all", "Unfold Everything", ""},
    {8, "point", "Point at the Page", ""},
    {9, "my-page", "My Page", "CmdOrCtrl+Shift+M"},
    {9, "help", "Help", "CmdOrCtrl+Shift+H"},
    {10, "bigger", "Bigger Text", "CmdOrCtrl+="},
    {10, "smaller", "Smaller Text", "CmdOrCtrl+-"},
    {10, "normal-size", "Normal Text", "CmdOrCtrl+0"},
    {11, "width-phone", "Phone Size", ""},
    {11, "width-tablet", "Tablet Size", ""},
    {11, "width-full", "Full Size", ""},
    {11, "safari", "Open in Browser", ""},
    {12, "next-tab", "Next Tab", "Ctrl+Tab"},
    {12, "prev-tab", "Previous Tab", "Ctrl+Shift+Tab"},
    {12, "tab-1", "Tab 1", "CmdOrCtrl+1"},
    {12, "tab-2", "Tab 2", "CmdOrCtrl+2"},
    {12, "tab-3", "Tab 3", "CmdOrCtrl+3"},
    {12, "tab-4", "Tab 4", "CmdOrCtrl+4"},
    {12, "tab-5", "Tab 5", "CmdOrCtrl+5"},
    {12, "tab-6", "Tab 6", "CmdOrCtrl+6"},
    {12, "tab-7", "Tab 7", "CmdOrCtrl+7"},
    {12, "tab-8", "Tab 8", "CmdOrCtrl+8"},
    {12, "tab-9", "Tab 9", "CmdOrCtrl+9"},
    {13, "help-home", "Quillbay Help", ""},
    {13, "help-word", "Help on This Word", "CmdOrCtrl+Shift+L"},
    {14, "help-start", "Start here", ""},
    {14, "help-recipes", "I want to...", ""},
    {14, "help-html", "HTML", ""},
    {14, "help-ways", "Three ways to add CSS", ""},
    {14, "help-css", "CSS", ""},
    {14, "help-lookup", "Look-up lists", ""},
}};

constexpr std::array<CheckRow, 4> kChecks = {{
    {"autosave", "Save Automatically", ""},
    {"typing-helpers", "Typing Helpers", ""},
    {"boxes", "Show the Boxes", ""},
    {"toggle-side", "My Page Side", "CmdOrCtrl+Shift+Y"},
}};

using K = MenuEntry::Kind;
constexpr MenuEntry T(int table) { return {K::Table, table}; }
constexpr MenuEntry C(std::string_view id) { return {K::Check, 0, id}; }
constexpr MenuEntry kSep{K::Separator};

constexpr MenuEntry kFile[] = {T(1), C("autosave"), kSep, T(2), kSep, {K::Quit}};
constexpr MenuEntry kEdit[] = {T(3), kSep, {K::Cut}, {K::Copy}, {K::Paste}, T(4), kSep, T(5), kSep, T(6), kSep, T(7)};
constexpr MenuEntry kView[] = {T(9),  C("toggle-side"), kSep, T(10), kSep, C("typing-helpers"), kSep,
                               T(8),  C("boxes"),       kSep, T(11)};
constexpr MenuEntry kWindow[] = {{K::Minimize}, {K::Zoom}, kSep, T(12)};
constexpr MenuEntry kHelp[] = {T(13), kSep, T(14), kSep, {K::About}};

constexpr std::array<Submenu, 5> kLayout = {{
    {"File", kFile},
    {"Edit", kEdit},
    {"View", kView},
    {"Window", kWindow},
    {"Help", kHelp},
}};

std::string key_name(std::string_view key) {
  if (key == "=") return "equal";
  if (key == "-") return "minus";
  if (key == "/") return "slash";
  if (key == "[") return "bracketleft";
  if (key == "]") return "bracketright";
  if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') return std::string(1, static_cast<char>(key[0] - 'A' + 'a'));
  return std::string(key);
}

}  // namespace

std::span<const MenuRow> menu_rows() { return kRows; }
std::span<const CheckRow> check_rows() { return kChecks; }
std::span<const Submenu> menu_layout() { return kLayout; }

std::string gtk_accelerator(std::string_view accel) {
  if (accel.empty() || accel.ends_with("+Tab")) return "";
  std::string out;
  while (true) {
    const auto plus = accel.find('+', 1);  // a lone "+" would be the key itself
    if (plus == std::string_view::npos) break;
    const std::string_view modifier = accel.substr(0, plus);
    if (modifier == "CmdOrCtrl" || modifier == "Ctrl")
      out += "<Control>";
    else if (modifier == "Shift")
      out += "<Shift>";
    else if (modifier == "Alt")
      out += "<Alt>";
    accel.remove_prefix(plus + 1);
  }
  return out + key_name(accel);
}

}  // namespace qb
