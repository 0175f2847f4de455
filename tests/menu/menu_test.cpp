/*
 * Checks the menu's fixed rows and layout, then the rules that turn a MenuState into enabled and
 * checked flags. The rule tests start from a state with its optional features on, switch single
 * flags, pass the state to plan_menu and look at the resulting plan by id. The last two tests
 * cover the way a state gets in: first the JSON reader alone, then the set-menu-state command
 * acting on an App, where the arrival number decides whether a state counts.
 */
#include <algorithm>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "app.h"
#include "commands/commands.h"
#include "menu_state.h"
#include "menu_table.h"

namespace qb {
namespace {

// Collects ids into a set, so the order of the plan does not matter when a test compares the
// result. The strings are built anew for the set, so it can outlive the temporary plan the callers
// pass in.
std::set<std::string> ids_where(const std::vector<MenuItemState>& plan, bool enabled) {
  std::set<std::string> out;
  for (const auto& item : plan)
    if (item.enabled == enabled) out.emplace(item.id);
  return out;
}

// The id must be in the plan, because the result of find_if is dereferenced directly. The
// reference points into the plan: with a temporary plan it may be used only inside the same full
// expression, as the calls below do.
const MenuItemState& item(const std::vector<MenuItemState>& plan, std::string_view id) {
  return *std::find_if(plan.begin(), plan.end(), [&](const MenuItemState& i) { return i.id == id; });
}

// Leaves dialog_open and any_changed at MenuState's own defaults. A test that needs either one
// sets it itself.
MenuState everything_on() {
  MenuState s;
  s.has_tabs = s.has_folder = s.typing_helpers = s.autosave = true;
  s.boxes = s.pointable = s.side_shown = s.renamable = s.undo_rename = true;
  return s;
}

TEST(MenuTable, RowsAndAcceleratorsAreTheApplicationsOwn) {
  const auto rows = menu_rows();
  // Fatal on purpose: front() and back() below need a list that is not empty. Adding a menu row
  // means changing this count and the one for the ids.
  ASSERT_EQ(rows.size(), 50u);
  std::set<std::string_view> ids;
  for (const auto& row : rows) ids.insert(row.id);
  // As many distinct ids as rows means that no id is used twice.
  EXPECT_EQ(ids.size(), 50u);
  EXPECT_EQ(rows.front().id, "new");
  EXPECT_EQ(rows.back().id, "help-lookup");

  struct Case {
    // gtk is what gtk_accelerator must make of accel. Ctrl and CmdOrCtrl both turn into <Control>,
    // letters become lower case and signs become key names, so "CmdOrCtrl+/" gives
    // "<Control>slash". The Tab shortcuts and an empty accel give an empty string.
    std::string_view id, label, accel, gtk;
  };
  const Case cases[] = {
      {"new", "New Project...", "CmdOrCtrl+N", "<Control>n"},
      {"add-file", "New File...", "CmdOrCtrl+Shift+N", "<Control><Shift>n"},
      {"replace", "Replace", "CmdOrCtrl+Alt+F", "<Control><Alt>f"},
      {"comment", "Comment Line", "CmdOrCtrl+/", "<Control>slash"},
      {"fold", "Fold This Part", "Ctrl+Shift+[", "<Control><Shift>bracketleft"},
      {"unfold", "Unfold This Part", "Ctrl+Shift+]", "<Control><Shift>bracketright"},
      {"bigger", "Bigger Text", "CmdOrCtrl+=", "<Control>equal"},
      {"smaller", "Smaller Text", "CmdOrCtrl+-", "<Control>minus"},
      {"normal-size", "Normal Text", "CmdOrCtrl+0", "<Control>0"},
      {"next-tab", "Next Tab", "Ctrl+Tab", ""},
      {"prev-tab", "Previous Tab", "Ctrl+Shift+Tab", ""},
      {"tab-9", "Tab 9", "CmdOrCtrl+9", "<Control>9"},
      {"rename", "Change Name...", "", ""},
      {"help-home", "Quillbay Help", "", ""},
      {"help-word", "Help on This Word", "CmdOrCtrl+Shift+L", "<Control><Shift>l"},
  };
  for (const auto& c : cases) {
    auto row = std::find_if(rows.begin(), rows.end(), [&](const MenuRow& r) { return r.id == c.id; });
    // Stops the test before the lines below would dereference the end iterator.
    ASSERT_NE(row, rows.end()) << c.id;
    EXPECT_EQ(row->label, c.label) << c.id;
    EXPECT_EQ(row->accel, c.accel) << c.id;
    EXPECT_EQ(gtk_accelerator(row->accel), c.gtk) << c.id;
  }
  EXPECT_EQ(gtk_accelerator(kQuitRow.accel), "<Control>q");
  // Picks the check row by position, so a row inserted before the fourth one moves this
  // expectation.
  EXPECT_EQ(gtk_accelerator(check_rows()[3].accel), "<Control><Shift>y");
}

TEST(MenuTable, LayoutUsesEveryTableOnceAndEachCheckItemOnce) {
  // Multisets keep repeats, so a count of exactly 1 fails both for a missing entry and for one
  // listed twice.
  std::multiset<int> tables;
  std::multiset<std::string_view> checks;
  for (const auto& sub : menu_layout())
    for (const auto& e : sub.entries) {
      if (e.kind == MenuEntry::Kind::Table) tables.insert(e.table);
      if (e.kind == MenuEntry::Kind::Check) checks.insert(e.id);
    }
  // Tables are numbered from 1 to 14. A new table needs a higher bound here, or its place in the
  // layout goes unchecked.
  for (int t = 1; t <= 14; ++t) EXPECT_EQ(tables.count(t), 1u) << t;
  for (const auto& check : check_rows()) EXPECT_EQ(checks.count(check.id), 1u) << check.id;
  EXPECT_EQ(menu_layout().back().entries.back().kind, MenuEntry::Kind::About);
}

TEST(MenuRules, DialogLeavesOnlyUndoRedoAndSelectAll) {
  MenuState s = everything_on();
  s.dialog_open = true;
  // Compares the whole set, so an item that stays enabled behind a dialog by mistake fails here
  // even if nobody thought to name it.
  EXPECT_EQ(ids_where(plan_menu(s), true), (std::set<std::string>{"undo", "redo", "select-all"}));
}

TEST(MenuRules, NoTabDisablesExactlyTheTabItems) {
  MenuState s = everything_on();
  s.has_tabs = false;
  // has_folder and side_shown are still true here, yet show-folder, toggle-side and boxes are off:
  // these items need a tab as well as their own flag.
  EXPECT_EQ(ids_where(plan_menu(s), false),
            (std::set<std::string>{"add-file", "rename", "undo-rename", "save", "save-copy", "close-tab",
                                   "show-folder", "tidy", "fold", "unfold", "unfold-all", "point", "safari",
                                   "help-word", "toggle-side", "boxes"}));
}

TEST(MenuRules, FlagsThatNarrowSingleItems) {
  struct Case {
    const char* name;
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    void (*change)(MenuState&);
    std::string_view id;
    bool enabled;
  };
  const Case cases[] = {
      {"folder follows hasFolder", [](MenuState& s) { s.has_folder = false; }, "show-folder", false},
      {"folder with tabs", [](MenuState&) {}, "show-folder", true},
      {"point needs pointable", [](MenuState& s) { s.pointable = false; }, "point", false},
      {"rename needs renamable", [](MenuState& s) { s.renamable = false; }, "rename", false},
      {"undo rename needs undoRename", [](MenuState& s) { s.undo_rename = false; }, "undo-rename", false},
      {"boxes need the side", [](MenuState& s) { s.side_shown = false; }, "boxes", false},
      {"new stays without tabs", [](MenuState& s) { s.has_tabs = false; }, "new", true},
      {"find stays without tabs", [](MenuState& s) { s.has_tabs = false; }, "find", true},
  };
  for (const auto& c : cases) {
    // A new state for each case, so that one case's change does not carry over into the next.
    MenuState s = everything_on();
    c.change(s);
    EXPECT_EQ(item(plan_menu(s), c.id).enabled, c.enabled) << c.name;
  }
}

TEST(MenuRules, CheckItemsFollowTheState) {
  MenuState s = everything_on();
  s.typing_helpers = false;
  const auto plan = plan_menu(s);
  // checked is an optional, and an empty one is not equal to false. This line therefore also
  // proves that the item carries a check mark value at all.
  EXPECT_EQ(item(plan, "typing-helpers").checked, false);
  EXPECT_EQ(item(plan, "autosave").checked, true);
  EXPECT_EQ(item(plan, "boxes").checked, true);
  EXPECT_EQ(item(plan, "toggle-side").checked, true);
  EXPECT_FALSE(item(plan, "save").checked.has_value());
}

TEST(MenuStateReading, ObjectAndArrayForms) {
  struct Case {
    const char* json;
    bool ok;
    bool boxes;
  };
  // The array form takes 6 or 11 booleans; 5, 12 or a number among them is refused. With 6 values
  // boxes stays false, and in the row of 11 the seventh value, the only true one of the added
  // five, turns it on. The object form passes over an unknown key such as "extra" but refuses a
  // missing "autosave".
  const Case cases[] = {
      {"[true,false,false,true,true,true]", true, false},
      {"[true,false,false,true,true,true,true,false,false,false,false]", true, true},
      {"[true,false,false,true,true]", false, false},
      {"[true,false,false,true,true,true,true,false,false,false,false,false]", false, false},
      {"[true,false,false,true,true,1]", false, false},
      {R"({"hasTabs":true,"hasFolder":true,"dialogOpen":false,"anyChanged":true,"typingHelpers":true,"autosave":false,"extra":1})",
       true, false},
      {R"({"hasTabs":true,"hasFolder":true,"dialogOpen":false,"anyChanged":true,"typingHelpers":true})", false,
       false},
      {"true", false, false},
  };
  for (const auto& c : cases) {
    MenuState s;
    auto error = read_menu_state(Json::parse(c.json), s);
    // read_menu_state returns an empty optional on success and the error text otherwise.
    EXPECT_EQ(!error, c.ok) << c.json << " " << error.value_or("");
    if (c.ok) EXPECT_EQ(s.boxes, c.boxes) << c.json;
  }
}

TEST(SetMenuState, RejectedStateChangesNothingAndStaleStateNeverWins) {
  App app;
  // arrival stands for the order in which calls came in, which need not be the order in which they
  // are carried out.
  auto send = [&](const char* json, std::uint64_t arrival) {
    Json args = {{"menuState", Json::parse(json)}};
    return cmd_set_menu_state(app, Args(args, arrival));
  };
  // Newer "changed" lands first; the older "nothing changed" finishes later.
  send("[true,true,false,true,true,true]", 2);
  // Only the fourth value differs from the call before. Arrival 1 is lower than the 2 already
  // taken, so any_changed must stay true; arrival 3 below is higher and may clear it.
  send("[true,true,false,false,true,true]", 1);
  EXPECT_TRUE(app.state.any_changed.load());
  send("[true,true,false,false,true,true]", 3);
  EXPECT_FALSE(app.state.any_changed.load());
}

}  // namespace
}  // namespace qb
