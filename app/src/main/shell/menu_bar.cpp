#include "menu_bar.h"

#include <string>

#include "app.h"
#include "app_config.h"
#include "close_flow.h"
#include "menu_table.h"
#include "platform.h"

namespace qb {

namespace {

struct ItemData {
  App* app;
  std::string id;
};

void on_item_activate(GtkMenuItem* self, gpointer data) {
  auto* item = static_cast<ItemData*>(data);
  if (GTK_IS_CHECK_MENU_ITEM(self)) {
    // GTK has flipped the check already. A check shows the page's setting,
    // so it goes back until the page's next menu state sets it.
    GtkCheckMenuItem* check = GTK_CHECK_MENU_ITEM(self);
    g_signal_handlers_block_by_func(self, reinterpret_cast<gpointer>(on_item_activate), data);
    gtk_check_menu_item_set_active(check, !gtk_check_menu_item_get_active(check));
    g_signal_handlers_unblock_by_func(self, reinterpret_cast<gpointer>(on_item_activate), data);
  }
  handle_menu_event(*item->app, item->id);
}

gulong connect_item(App& app, GtkWidget* item, std::string_view id) {
  return g_signal_connect_data(item, "activate", G_CALLBACK(on_item_activate), new ItemData{&app, std::string(id)},
                               [](gpointer data, GClosure*) { delete static_cast<ItemData*>(data); },
                               GConnectFlags(0));
}

GtkAccelLabel* accel_label_of(GtkWidget* item) {
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(item));
  return child && GTK_IS_ACCEL_LABEL(child) ? GTK_ACCEL_LABEL(child) : nullptr;
}

// Shift with a bracket gives a brace: GTK looks the accelerator up by the
// key the press produced, so the braces are bound too, unseen.
guint shifted_alias(guint key) {
  if (key == GDK_KEY_bracketleft) return GDK_KEY_braceleft;
  if (key == GDK_KEY_bracketright) return GDK_KEY_braceright;
  return 0;
}

void bind_accelerator(GtkWidget* item, GtkAccelGroup* group, std::string_view accel) {
  if (accel.empty()) return;
  const std::string text = gtk_accelerator(accel);
  if (text.empty()) {
    // Ctrl+Tab and Ctrl+Shift+Tab cannot be accelerators: the window's key
    // handler sends them; the label still shows them.
    if (accel.ends_with("+Tab")) {
      const bool shift = accel.find("Shift") != std::string_view::npos;
      if (GtkAccelLabel* label = accel_label_of(item))
        gtk_accel_label_set_accel(label, GDK_KEY_Tab,
                                  GdkModifierType(GDK_CONTROL_MASK | (shift ? GDK_SHIFT_MASK : 0)));
    }
    return;
  }
  guint key = 0;
  GdkModifierType mods = GdkModifierType(0);
  gtk_accelerator_parse(text.c_str(), &key, &mods);
  if (key == 0) return;
  gtk_widget_add_accelerator(item, "activate", group, key, mods, GTK_ACCEL_VISIBLE);
  if (guint alias = shifted_alias(key); alias && (mods & GDK_SHIFT_MASK))
    gtk_widget_add_accelerator(item, "activate", group, alias, mods, GtkAccelFlags(0));
}

GtkWidget* separator() { return gtk_separator_menu_item_new(); }

// A platform item that only shows its shortcut: the key itself reaches the
// page, so the editor cuts, copies and pastes natively.
GtkWidget* editing_item(const char* label, guint key, WebKitWebView* view, const char* command) {
  GtkWidget* item = gtk_menu_item_new_with_mnemonic(label);
  if (GtkAccelLabel* accel = accel_label_of(item)) gtk_accel_label_set_accel(accel, key, GDK_CONTROL_MASK);
  g_object_set_data(G_OBJECT(item), "quillbay-command", const_cast<char*>(command));
  g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem* self, gpointer data) {
                     const auto* name = static_cast<const char*>(g_object_get_data(G_OBJECT(self), "quillbay-command"));
                     webkit_web_view_execute_editing_command(WEBKIT_WEB_VIEW(data), name);
                   }),
                   view);
  return item;
}

void show_about(GtkWindow* window) {
  static GtkWidget* open = nullptr;
  if (open) {
    gtk_window_present(GTK_WINDOW(open));
    return;
  }
  open = gtk_about_dialog_new();
  gtk_about_dialog_set_program_name(GTK_ABOUT_DIALOG(open), std::string(kProductName).c_str());
  gtk_window_set_transient_for(GTK_WINDOW(open), window);
  gtk_window_set_modal(GTK_WINDOW(open), TRUE);
  // Shown without a nested main loop; closing it destroys it.
  g_signal_connect(open, "response", G_CALLBACK(+[](GtkDialog* dialog, gint, gpointer) {
                     gtk_widget_destroy(GTK_WIDGET(dialog));
                   }),
                   nullptr);
  g_signal_connect(open, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { open = nullptr; }), nullptr);
  gtk_widget_show(open);
}

struct Builder {
  App& app;
  GtkWindow* window;
  WebKitWebView* view;
  GtkAccelGroup* group;
  MenuHandles& handles;
  // Built ahead of the submenus, as the table orders it, then placed.
  std::vector<std::vector<GtkWidget*>> tables;
  std::vector<std::pair<std::string_view, GtkWidget*>> checks;

  void build_tables() {
    tables.assign(15, {});
    for (const MenuRow& row : menu_rows()) {
      GtkWidget* item = gtk_menu_item_new_with_label(std::string(row.label).c_str());
      bind_accelerator(item, group, row.accel);
      handles.items.push_back({std::string(row.id), item, connect_item(app, item, row.id)});
      tables[static_cast<std::size_t>(row.table)].push_back(item);
    }
  }

  void build_checks() {
    const Prefs prefs = app.state.prefs.lock()->values;
    for (const CheckRow& row : check_rows()) {
      GtkWidget* item = gtk_check_menu_item_new_with_label(std::string(row.label).c_str());
      bind_accelerator(item, group, row.accel);
      bool checked = false;
      bool enabled = true;
      MenuHandle* handle = nullptr;
      if (row.id == "autosave") {
        checked = prefs.autosave;
        handle = &handles.autosave;
      } else if (row.id == "typing-helpers") {
        checked = prefs.typing_helpers;
        handle = &handles.typing_helpers;
      } else if (row.id == "boxes") {
        enabled = false;
        handle = &handles.boxes;
      } else {
        checked = true;
        enabled = false;
        handle = &handles.side;
      }
      // Set before the handler exists, so the start state sends nothing.
      gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), checked);
      gtk_widget_set_sensitive(item, enabled);
      *handle = {std::string(row.id), item, connect_item(app, item, row.id)};
      checks.emplace_back(row.id, item);
    }
  }

  GtkWidget* check(std::string_view id) const {
    for (const auto& [name, item] : checks)
      if (name == id) return item;
    return nullptr;
  }

  GtkWidget* platform_item(MenuEntry::Kind kind) {
    using K = MenuEntry::Kind;
    switch (kind) {
      case K::Quit: {
        GtkWidget* item = gtk_menu_item_new_with_label(std::string(kQuitRow.label).c_str());
        bind_accelerator(item, group, kQuitRow.accel);
        connect_item(app, item, kQuitRow.id);
        return item;
      }
      case K::Cut: return editing_item("Cu_t", GDK_KEY_x, view, WEBKIT_EDITING_COMMAND_CUT);
      case K::Copy: return editing_item("_Copy", GDK_KEY_c, view, WEBKIT_EDITING_COMMAND_COPY);
      case K::Paste: return editing_item("_Paste", GDK_KEY_v, view, WEBKIT_EDITING_COMMAND_PASTE);
      case K::Minimize: {
        GtkWidget* item = gtk_menu_item_new_with_label("Minimize");
        g_signal_connect(item, "activate",
                         G_CALLBACK(+[](GtkMenuItem*, gpointer data) { gtk_window_iconify(GTK_WINDOW(data)); }),
                         window);
        return item;
      }
      case K::Zoom: {
        GtkWidget* item = gtk_menu_item_new_with_label("Zoom");
        g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
                           GtkWindow* win = GTK_WINDOW(data);
                           if (gtk_window_is_maximized(win))
                             gtk_window_unmaximize(win);
                           else
                             gtk_window_maximize(win);
                         }),
                         window);
        return item;
      }
      case K::About: {
        GtkWidget* item = gtk_menu_item_new_with_label("About Quillbay");
        g_signal_connect(item, "activate",
                         G_CALLBACK(+[](GtkMenuItem*, gpointer data) { show_about(GTK_WINDOW(data)); }), window);
        return item;
      }
      default: return nullptr;
    }
  }

  GtkWidget* build_bar() {
    GtkWidget* bar = gtk_menu_bar_new();
    for (const Submenu& submenu : menu_layout()) {
      GtkWidget* menu = gtk_menu_new();
      gtk_menu_set_accel_group(GTK_MENU(menu), group);
      auto add = [&](GtkWidget* item) {
        if (item) gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
      };
      for (const MenuEntry& entry : submenu.entries) {
        switch (entry.kind) {
          case MenuEntry::Kind::Table:
            for (GtkWidget* item : tables[static_cast<std::size_t>(entry.table)]) add(item);
            break;
          case MenuEntry::Kind::Check: add(check(entry.id)); break;
          case MenuEntry::Kind::Separator: add(separator()); break;
          default: add(platform_item(entry.kind)); break;
        }
      }
      GtkWidget* top = gtk_menu_item_new_with_label(std::string(submenu.label).c_str());
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), menu);
      // The web view does not paint the part a closed menu uncovered until
      // something under it changes, so it is asked to paint when a menu goes.
      g_signal_connect_object(menu, "hide", G_CALLBACK(+[](GtkWidget*, gpointer page) {
                                gtk_widget_queue_draw(GTK_WIDGET(page));
                              }),
                              view, GConnectFlags(0));
      gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
    }
    return bar;
  }
};

const MenuHandle* find_handle(const MenuHandles& handles, std::string_view id) {
  for (const MenuHandle& handle : handles.items)
    if (handle.id == id) return &handle;
  for (const MenuHandle* handle : {&handles.typing_helpers, &handles.autosave, &handles.boxes, &handles.side})
    if (handle->id == id) return handle;
  return nullptr;
}

struct TabKeys {
  App* app;
  std::shared_ptr<MenuHandles> handles;
};

// Ctrl+Tab and Ctrl+Shift+Tab, which GTK does not take as accelerators.
// Runs before the window hands the key to the page; like an accelerator of
// a disabled item, the key goes on when its item is off.
gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* keys = static_cast<TabKeys*>(data);
  const guint mods = event->state & gtk_accelerator_get_default_mod_mask();
  const bool tab = event->keyval == GDK_KEY_Tab || event->keyval == GDK_KEY_KP_Tab;
  std::string_view id;
  if (tab && mods == GDK_CONTROL_MASK)
    id = "next-tab";
  else if ((tab || event->keyval == GDK_KEY_ISO_Left_Tab) && mods == (GDK_CONTROL_MASK | GDK_SHIFT_MASK))
    id = "prev-tab";
  else
    return FALSE;
  const MenuHandle* handle = find_handle(*keys->handles, id);
  if (!handle || !gtk_widget_is_sensitive(handle->item)) return FALSE;
  handle_menu_event(*keys->app, id);
  return TRUE;
}

}  // namespace

std::shared_ptr<MenuHandles> build_menu_bar(App& app, GtkWindow* window, GtkBox* slot, WebKitWebView* view) {
  auto handles = std::make_shared<MenuHandles>();
  GtkAccelGroup* group = gtk_accel_group_new();
  gtk_window_add_accel_group(window, group);
  Builder builder{app, window, view, group, *handles, {}, {}};
  builder.build_tables();
  builder.build_checks();
  GtkWidget* bar = builder.build_bar();
  g_object_unref(group);  // the window holds it

  gtk_box_pack_start(slot, bar, FALSE, FALSE, 0);
  gtk_widget_show_all(bar);

  g_signal_connect_data(window, "key-press-event", G_CALLBACK(on_key_press), new TabKeys{&app, handles},
                        [](gpointer data, GClosure*) { delete static_cast<TabKeys*>(data); }, GConnectFlags(0));
  return handles;
}

bool apply_menu_plan(MenuHandles& handles, std::uint64_t arrival, const std::vector<MenuItemState>& plan) {
  if (arrival < handles.applied_arrival) return false;
  handles.applied_arrival = arrival;
  for (const MenuItemState& row : plan) {
    const MenuHandle* handle = find_handle(handles, row.id);
    if (!handle || !handle->item) continue;
    if (gtk_widget_get_sensitive(handle->item) != row.enabled) gtk_widget_set_sensitive(handle->item, row.enabled);
    if (!row.checked || !GTK_IS_CHECK_MENU_ITEM(handle->item)) continue;
    GtkCheckMenuItem* check = GTK_CHECK_MENU_ITEM(handle->item);
    if (gtk_check_menu_item_get_active(check) == *row.checked) continue;
    // Setting the state emits "activate": the page must not hear its own
    // change back as a menu choice.
    g_signal_handler_block(handle->item, handle->activate);
    gtk_check_menu_item_set_active(check, *row.checked);
    g_signal_handler_unblock(handle->item, handle->activate);
  }
  return true;
}

void handle_menu_event(App& app, std::string_view id) {
  if (id == kQuitRow.id) {
    request_close(app);
    return;
  }
  if (app.platform) app.platform->emit_event("menu", Json(std::string(id)));
}

}  // namespace qb
