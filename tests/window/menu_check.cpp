// Checks the native menu in a real window: key presses go through GTK's own
// event path as the X server would deliver them, and the run records which
// host events they caused and which keys reached the page. Every bound key
// must send its menu id exactly once and never reach the page; Cut, Copy and
// Paste must reach the page and send nothing; Quit must ask for a close and
// send no menu id; a check state set from a plan must not come back as a
// menu choice, and a stale plan must be dropped. Last, the part of the page
// a closed menu covered must be painted again at once, without the pointer
// passing over it.
#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app.h"
#include "json.h"
#include "launch_flags.h"
#include "menu_bar.h"
#include "menu_state.h"
#include "menu_table.h"
#include "window.h"

namespace {

constexpr const char* kPage = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>loading</title>
<style>html, body { margin: 0; height: 100%; background: #2a6cc8; }</style></head><body><script>
const seen = [];
document.addEventListener("keydown", (event) => {
  seen.push((event.ctrlKey ? "Ctrl+" : "") + (event.shiftKey ? "Shift+" : "") + event.key);
  document.title = "keys " + JSON.stringify(seen);
});
document.title = "keys []";
</script></body></html>)HTML";

// Records the menu and close events the host sends, then sends them on.
class RecordingShell : public qb::GtkShell {
 public:
  using GtkShell::GtkShell;
  void emit_event(const std::string& name, qb::Json payload) override {
    // The window's focus comes and goes as it is shown; only these count.
    if (name == "menu" || name == "close-requested")
      events.push_back(payload.is_string() ? name + " " + payload.get<std::string>() : name);
    GtkShell::emit_event(name, std::move(payload));
  }
  std::vector<std::string> events;
};

struct Check {
  qb::App* app = nullptr;
  RecordingShell* shell = nullptr;
  std::shared_ptr<qb::MenuHandles> handles;
  std::vector<std::string> page_keys_wanted;
  int failures = 0;
  bool started = false;
};

void fail(Check& check, const std::string& what) {
  std::fprintf(stderr, "menu check: %s\n", what.c_str());
  ++check.failures;
}

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : ", ") + item;
  return "[" + out + "]";
}

// One key press as X would deliver it: the hardware key of `base`, the
// modifiers held, and the key value those give on this keymap.
void press(Check& check, guint base, GdkModifierType mods) {
  GtkWidget* window = GTK_WIDGET(check.shell->window());
  GdkDisplay* display = gtk_widget_get_display(window);
  GdkKeymap* keymap = gdk_keymap_get_for_display(display);
  GdkKeymapKey* keys = nullptr;
  gint n_keys = 0;
  if (!gdk_keymap_get_entries_for_keyval(keymap, base, &keys, &n_keys) || n_keys == 0) {
    fail(check, std::string("no key for ") + gdk_keyval_name(base));
    return;
  }
  GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
  event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
  event->key.send_event = FALSE;
  event->key.time = GDK_CURRENT_TIME;
  event->key.state = mods;
  event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
  event->key.group = static_cast<guint8>(keys[0].group);
  guint keyval = base;
  gdk_keymap_translate_keyboard_state(keymap, keys[0].keycode, mods, keys[0].group, &keyval, nullptr, nullptr,
                                      nullptr);
  event->key.keyval = keyval;
  g_free(keys);
  gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
  gtk_main_do_event(event);
  event->type = GDK_KEY_RELEASE;
  gtk_main_do_event(event);
  gdk_event_free(event);
}

struct KeyCase {
  std::string name;
  guint key;
  GdkModifierType mods;
  std::vector<std::string> events;  // what the host must send, in order
  std::string page_key;             // what the page must see, "" for nothing
};

constexpr auto C = GDK_CONTROL_MASK;
constexpr auto S = GDK_SHIFT_MASK;
constexpr auto A = GDK_MOD1_MASK;

GdkModifierType mods_of(std::string_view accel) {
  int mods = 0;
  if (accel.find("Ctrl") != std::string_view::npos) mods |= C;
  if (accel.find("Shift+") != std::string_view::npos) mods |= S;
  if (accel.find("Alt+") != std::string_view::npos) mods |= A;
  return GdkModifierType(mods);
}

guint key_of(std::string_view accel) {
  const std::string_view key = accel.substr(accel.rfind('+') == accel.size() - 1 ? accel.size() - 1 : accel.rfind('+') + 1);
  static const std::pair<std::string_view, guint> named[] = {
      {"=", GDK_KEY_equal}, {"-", GDK_KEY_minus}, {"/", GDK_KEY_slash}, {"[", GDK_KEY_bracketleft},
      {"]", GDK_KEY_bracketright}, {"Tab", GDK_KEY_Tab}};
  for (const auto& [text, value] : named)
    if (key == text) return value;
  return gdk_unicode_to_keyval(static_cast<guint32>(std::tolower(static_cast<unsigned char>(key[0]))));
}

// Every accelerator of the menu table, the check items' and Quit's, and the
// keys that must reach the page.
std::vector<KeyCase> key_cases() {
  std::vector<KeyCase> cases;
  for (const qb::MenuRow& row : qb::menu_rows()) {
    if (row.accel.empty()) continue;
    cases.push_back({std::string(row.accel), key_of(row.accel), mods_of(row.accel), {"menu " + std::string(row.id)}, ""});
  }
  for (const qb::CheckRow& row : qb::check_rows()) {
    if (row.accel.empty()) continue;
    // My Page Side starts disabled: its key goes on to the page.
    cases.push_back({std::string(row.accel) + " (disabled)", key_of(row.accel), mods_of(row.accel), {}, "Ctrl+Shift+Y"});
  }
  cases.push_back({"Ctrl+C", GDK_KEY_c, C, {}, "Ctrl+c"});
  cases.push_back({"Ctrl+X", GDK_KEY_x, C, {}, "Ctrl+x"});
  cases.push_back({"Ctrl+V", GDK_KEY_v, C, {}, "Ctrl+v"});
  // Ctrl with "+" is not Bigger Text's accelerator: the page's own key rule
  // takes it.
  cases.push_back({"Ctrl++", GDK_KEY_equal, GdkModifierType(C | S), {}, "Ctrl+Shift++"});
  cases.push_back({"a", GDK_KEY_a, GdkModifierType(0), {}, "a"});
  return cases;
}

std::vector<qb::MenuItemState> plan_for(bool dialog_open, bool autosave) {
  qb::MenuState state;
  state.has_tabs = true;
  state.dialog_open = dialog_open;
  state.autosave = autosave;
  state.typing_helpers = false;
  return qb::plan_menu(state);
}

GtkWidget* item_of(Check& check, std::string_view id) {
  for (const auto& handle : check.handles->items)
    if (handle.id == id) return handle.item;
  if (id == "autosave") return check.handles->autosave.item;
  return nullptr;
}

void expect_events(Check& check, const std::string& step, const std::vector<std::string>& wanted) {
  if (check.shell->events != wanted)
    fail(check, step + ": host sent " + joined(check.shell->events) + ", wanted " + joined(wanted));
  check.shell->events.clear();
}

std::string label_of(GtkWidget* item) { return gtk_menu_item_get_label(GTK_MENU_ITEM(item)); }

void check_layout(Check& check) {
  GtkWidget* help = item_of(check, "help-home");
  GtkWidget* menu = gtk_widget_get_parent(help);
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
  const std::string first = label_of(GTK_WIDGET(children->data));
  const std::string last = label_of(GTK_WIDGET(g_list_last(children)->data));
  g_list_free(children);
  if (first != "Quillbay Help" || last != "About Quillbay")
    fail(check, "Help submenu runs from \"" + first + "\" to \"" + last + "\"");
  auto checked = [](const qb::MenuHandle& h) { return gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(h.item)); };
  auto enabled = [](const qb::MenuHandle& h) { return gtk_widget_get_sensitive(h.item); };
  const auto& h = *check.handles;
  if (!checked(h.autosave) || checked(h.typing_helpers) || !enabled(h.autosave) || !enabled(h.typing_helpers))
    fail(check, "Save Automatically and Typing Helpers do not show the stored preferences");
  if (checked(h.boxes) || enabled(h.boxes) || !checked(h.side) || enabled(h.side))
    fail(check, "Show the Boxes and My Page Side do not start as unchecked/disabled and checked/disabled");
  if (h.items.size() != qb::menu_rows().size()) fail(check, "the handles do not hold the 50 table items");
}

// The steps run one per idle turn of the loop, so each key is handled
// before the next.
std::vector<std::function<void(Check&)>> steps() {
  std::vector<std::function<void(Check&)>> out;
  out.push_back(check_layout);
  for (const KeyCase& key : key_cases()) {
    out.push_back([key](Check& check) {
      press(check, key.key, key.mods);
      expect_events(check, key.name, key.events);
      if (!key.page_key.empty()) check.page_keys_wanted.push_back(key.page_key);
    });
  }
  out.push_back([](Check& check) {
    // A plan checks Save Automatically off: no menu choice comes back.
    qb::apply_menu_plan(*check.handles, 10, plan_for(false, false));
    expect_events(check, "a check state set from a plan", {});
    // A stale plan, older than the one applied, changes nothing.
    if (qb::apply_menu_plan(*check.handles, 9, plan_for(true, true))) fail(check, "a stale plan was applied");
    if (gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(check.handles->autosave.item)) ||
        !gtk_widget_get_sensitive(item_of(check, "save")))
      fail(check, "a stale plan changed the items");
    // Choosing the check item sends its id once, and the check waits for
    // the page to say the setting changed.
    gtk_menu_item_activate(GTK_MENU_ITEM(check.handles->autosave.item));
    expect_events(check, "choosing Save Automatically", {"menu autosave"});
    if (gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(check.handles->autosave.item)))
      fail(check, "Save Automatically changed before the page said so");
    // With a dialog open, Save is off and its key goes on to the page;
    // Undo stays.
    qb::apply_menu_plan(*check.handles, 11, plan_for(true, false));
    press(check, GDK_KEY_s, C);
    expect_events(check, "Ctrl+S with a dialog open", {});
    check.page_keys_wanted.push_back("Ctrl+s");
    press(check, GDK_KEY_z, C);
    expect_events(check, "Ctrl+Z with a dialog open", {"menu undo"});
    qb::apply_menu_plan(*check.handles, 12, plan_for(false, false));
    // Quit asks for a close (something is unsaved here) and sends no id.
    check.app->state.any_changed.store_if_newer(1, true);
    press(check, GDK_KEY_q, C);
    expect_events(check, "Ctrl+Q", {"close-requested"});
  });
  return out;
}

// The page's one colour, as the window test page paints it.
constexpr guint8 kPageRgb[3] = {0x2a, 0x6c, 0xc8};

// The share of the pixels of a part of the window, as the screen shows
// them now (menus over it included), that are not the page's colour.
double share_not_page(GtkWidget* window, const GdkRectangle& part) {
  int wx = 0, wy = 0;
  gdk_window_get_origin(gtk_widget_get_window(window), &wx, &wy);
  GdkPixbuf* pixels = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), wx + part.x, wy + part.y, part.width,
                                                 part.height);
  if (!pixels) return 1.0;
  const int channels = gdk_pixbuf_get_n_channels(pixels);
  const int stride = gdk_pixbuf_get_rowstride(pixels);
  const guint8* data = gdk_pixbuf_read_pixels(pixels);
  const int width = gdk_pixbuf_get_width(pixels), height = gdk_pixbuf_get_height(pixels);
  long other = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const guint8* px = data + y * stride + x * channels;
      for (int c = 0; c < 3; ++c)
        if (std::abs(int(px[c]) - int(kPageRgb[c])) > 8) {
          ++other;
          break;
        }
    }
  g_object_unref(pixels);
  return width * height > 0 ? double(other) / (double(width) * height) : 1.0;
}

// The File menu, opened from its place in the bar as a click opens it.
struct MenuRun {
  Check* check;
  GtkWidget* menu = nullptr;
  GdkRectangle covered{};  // in the main window's coordinates
  int waited_ms = 0;
};

void after_repaint_check(MenuRun* run);

gboolean check_covered_part(gpointer data) {
  auto* run = static_cast<MenuRun*>(data);
  GtkWidget* window = GTK_WIDGET(run->check->shell->window());
  const double left = share_not_page(window, run->covered);
  if (left > 0.02)
    fail(*run->check, "the part of the page a closed menu covered is still unpainted after 400 ms (" +
                          std::to_string(int(left * 100)) + "% of it)");
  after_repaint_check(run);
  return G_SOURCE_REMOVE;
}

gboolean close_menu(gpointer data) {
  auto* run = static_cast<MenuRun*>(data);
  GtkWidget* window = GTK_WIDGET(run->check->shell->window());
  if (!gtk_widget_get_mapped(run->menu)) {
    fail(*run->check, "the File menu did not open");
    after_repaint_check(run);
    return G_SOURCE_REMOVE;
  }
  GdkWindow* popup = gtk_widget_get_window(gtk_widget_get_toplevel(run->menu));
  int px = 0, py = 0, wx = 0, wy = 0;
  gdk_window_get_origin(popup, &px, &py);
  gdk_window_get_origin(gtk_widget_get_window(window), &wx, &wy);
  GdkRectangle menu{px - wx, py - wy, gdk_window_get_width(popup), gdk_window_get_height(popup)};
  GtkAllocation page;
  gtk_widget_get_allocation(GTK_WIDGET(run->check->shell->web_view()), &page);
  if (!gdk_rectangle_intersect(&menu, &page, &run->covered) || run->covered.height < 20) {
    fail(*run->check, "the File menu does not cover the page");
    after_repaint_check(run);
    return G_SOURCE_REMOVE;
  }
  if (share_not_page(window, run->covered) < 0.5) fail(*run->check, "the open menu is not drawn over the page");
  gtk_menu_shell_deactivate(GTK_MENU_SHELL(run->menu));
  g_timeout_add(400, check_covered_part, run);
  return G_SOURCE_REMOVE;
}

gboolean open_menu_when_painted(gpointer data) {
  auto* run = static_cast<MenuRun*>(data);
  GtkWidget* window = GTK_WIDGET(run->check->shell->window());
  GtkWidget* file = gtk_menu_get_attach_widget(GTK_MENU(run->menu));
  GtkAllocation page;
  gtk_widget_get_allocation(GTK_WIDGET(run->check->shell->web_view()), &page);
  const GdkRectangle below{page.x, page.y, std::min(page.width, 200), std::min(page.height, 200)};
  if (share_not_page(window, below) > 0.02) {
    run->waited_ms += 100;
    if (run->waited_ms < 5000) return G_SOURCE_CONTINUE;
    fail(*run->check, "the page was never painted in its colour");
    after_repaint_check(run);
    return G_SOURCE_REMOVE;
  }
  GdkEvent* click = gdk_event_new(GDK_BUTTON_PRESS);
  click->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(file)));
  click->button.time = GDK_CURRENT_TIME;
  click->button.button = 1;
  gdk_event_set_device(click, gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(window))));
  gtk_menu_popup_at_widget(GTK_MENU(run->menu), file, GDK_GRAVITY_SOUTH_WEST, GDK_GRAVITY_NORTH_WEST, click);
  gdk_event_free(click);
  g_timeout_add(400, close_menu, run);
  return G_SOURCE_REMOVE;
}

void finish(Check& check);

void check_menu_repaint(Check& check) {
  // The File menu holds the first item of the table.
  GtkWidget* menu = gtk_widget_get_parent(check.handles->items.front().item);
  g_timeout_add(100, open_menu_when_painted, new MenuRun{&check, menu});
}

void after_repaint_check(MenuRun* run) {
  Check& check = *run->check;
  delete run;
  finish(check);
}

void finish(Check& check) {
  const char* title = webkit_web_view_get_title(check.shell->web_view());
  const std::string text = title ? title : "";
  const qb::Json seen = text.starts_with("keys ") ? qb::Json::parse(text.substr(5), nullptr, false) : qb::Json();
  if (seen != qb::Json(check.page_keys_wanted))
    fail(check, "the page saw the keys " + (seen.is_discarded() ? text : seen.dump()) + ", wanted " +
                    qb::Json(check.page_keys_wanted).dump());
  std::printf("menu check: %s\n", check.failures == 0 ? "passed" : "FAILED");
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(check.failures == 0 ? 0 : 1);
}

void run_steps(Check& check) {
  auto* list = new std::vector<std::function<void(Check&)>>(steps());
  auto* at = new std::size_t(0);
  struct Run {
    Check* check;
    std::vector<std::function<void(Check&)>>* list;
    std::size_t* at;
  };
  g_timeout_add(20, [](gpointer data) -> gboolean {
    auto* run = static_cast<Run*>(data);
    if (*run->at < run->list->size()) {
      (*run->list)[(*run->at)++](*run->check);
      return G_SOURCE_CONTINUE;
    }
    // The page's keys arrive from its own process a little later.
    g_timeout_add(1500, [](gpointer data) -> gboolean {
      check_menu_repaint(*static_cast<Check*>(data));
      return G_SOURCE_REMOVE;
    }, run->check);
    return G_SOURCE_REMOVE;
  }, new Run{&check, list, at});
}

qb::SchemeAnswer answer_page(const qb::SchemeRequest&) {
  qb::SchemeAnswer out;
  out.headers = {{"Content-Type", "text/html"}};
  out.body = std::string_view(kPage);
  return out;
}

void on_title(GObject*, GParamSpec*, gpointer data) {
  auto* check = static_cast<Check*>(data);
  if (check->started) return;
  const char* title = webkit_web_view_get_title(check->shell->web_view());
  if (!title || std::string_view(title) != "keys []") return;
  check->started = true;
  gtk_widget_grab_focus(GTK_WIDGET(check->shell->web_view()));
  // Give the page its focus before the first key.
  g_timeout_add(300, [](gpointer data) -> gboolean {
    run_steps(*static_cast<Check*>(data));
    return G_SOURCE_REMOVE;
  }, check);
}

}  // namespace

int main(int argc, char** argv) {
  Check check;
  auto* app = new qb::App();
  app->state.launch = qb::parse_launch_flags({"quillbay-menu-check", "--self-test"});
  {
    auto prefs = app->state.prefs.lock();
    prefs->values.autosave = true;
    prefs->values.typing_helpers = false;
  }
  GtkApplication* gtk_app =
      gtk_application_new("app.marrowfen.quillbay.menucheck", GApplicationFlags(G_APPLICATION_NON_UNIQUE));
  qb::ShellOptions options;
  options.start_url = "quillbay://localhost/menu-check.html";
  options.app_scheme.answer = answer_page;
  auto* shell = new RecordingShell(*app, gtk_app, options);
  app->platform = shell;
  check.app = app;
  check.shell = shell;
  g_signal_connect(gtk_app, "activate", G_CALLBACK(+[](GApplication*, gpointer data) {
                     auto* check = static_cast<Check*>(data);
                     check->shell->create_main_window();
                     check->handles = qb::build_menu_bar(*check->app, check->shell->window(),
                                                         check->shell->menu_slot(), check->shell->web_view());
                     *check->app->state.menu_handles.lock() = check->handles;
                     g_signal_connect(check->shell->web_view(), "notify::title", G_CALLBACK(on_title), check);
                     check->shell->show_window_once();
                     g_timeout_add_seconds(40, [](gpointer data) -> gboolean {
                       fail(*static_cast<Check*>(data), "no result within 40 s");
                       finish(*static_cast<Check*>(data));
                       return G_SOURCE_REMOVE;
                     }, check);
                   }),
                   &check);
  g_application_run(G_APPLICATION(gtk_app), argc, argv);
  return 1;
}
