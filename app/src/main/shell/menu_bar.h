#pragma once
// The native menu bar over GTK: built once from the menu table, its items
// kept as handles so the page's menu state can enable and check them. Every
// function here runs on the main thread.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "menu_state.h"

namespace qb {

struct App;

struct MenuHandle {
  std::string id;
  GtkWidget* item = nullptr;
  gulong activate = 0;  // blocked while the host sets a check state
};

struct MenuHandles {
  std::vector<MenuHandle> items;  // the 50 table items, in table order
  MenuHandle typing_helpers;
  MenuHandle autosave;
  MenuHandle boxes;
  MenuHandle side;
  // The arrival number of the newest plan applied; an older one that lands
  // later is dropped.
  std::uint64_t applied_arrival = 0;
};

// Builds the menu bar into the top of `slot`, binds its accelerators to
// `window` and catches Ctrl+Tab and Ctrl+Shift+Tab there. Cut, Copy and
// Paste act on `view`. The check items start from the stored preferences.
std::shared_ptr<MenuHandles> build_menu_bar(App& app, GtkWindow* window, GtkBox* slot, WebKitWebView* view);

// Sets enabled and checked states as `plan` says, unless a newer plan was
// applied already. Answers false for a dropped plan.
bool apply_menu_plan(MenuHandles& handles, std::uint64_t arrival, const std::vector<MenuItemState>& plan);

// A chosen item: `quit` asks for a close, every other id goes to the page.
void handle_menu_event(App& app, std::string_view id);

}  // namespace qb
