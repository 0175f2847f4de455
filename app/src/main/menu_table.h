#pragma once
// The application menu as data: the items, their ids, labels and
// accelerators, and the layout of the five submenus. The shell builds the
// native menu from it; the enabling rules read the same ids.
#include <span>
#include <string>
#include <string_view>

namespace qb {

struct MenuRow {
  int table;               // 1..14: the group the row is built in
  std::string_view id;
  std::string_view label;
  std::string_view accel;  // "CmdOrCtrl+Shift+N" form; empty when none
};

struct CheckRow {
  std::string_view id;
  std::string_view label;
  std::string_view accel;
};

inline constexpr MenuRow kQuitRow{0, "quit", "Quit Quillbay", "CmdOrCtrl+Q"};

// The 50 command items in table order.
std::span<const MenuRow> menu_rows();
// The four check items in building order: autosave, typing-helpers, boxes, toggle-side.
std::span<const CheckRow> check_rows();

// One entry of a submenu's layout.
struct MenuEntry {
  enum class Kind { Table, Check, Separator, Quit, Cut, Copy, Paste, Minimize, Zoom, About } kind;
  int table = 0;             // Kind::Table
  std::string_view id = {};  // Kind::Check
};

struct Submenu {
  std::string_view label;
  std::span<const MenuEntry> entries;
};

// File, Edit, View, Window, Help.
std::span<const Submenu> menu_layout();

// The GTK accelerator text for a "CmdOrCtrl+Shift+N" accelerator
// ("<Control><Shift>n"); empty for none. Ctrl+Tab and Ctrl+Shift+Tab cannot
// be GTK accelerators and answer empty: the shell catches them as key presses.
std::string gtk_accelerator(std::string_view accel);

}  // namespace qb
