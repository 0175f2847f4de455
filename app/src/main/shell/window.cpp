#include "window.h"

#include <algorithm>

#include "app.h"
#include "app_config.h"
#include "app_scheme.h"
#include "close_flow.h"
#include "desktop.h"
#include "drop.h"
#include "main_thread.h"
#include "menu_bar.h"
#include "navigation.h"
#include "pending_opens.h"
#include "pickers.h"
#include "quit_dialog.h"
#include "theme.h"

namespace qb {

namespace {

constexpr guint kShowDelayMs = 1500;

}  // namespace

GtkShell::GtkShell(App& app, GtkApplication* gtk_app, ShellOptions options)
    : app_(app),
      gtk_app_(gtk_app),
      options_(std::move(options)),
      bridge_(app, [this](const std::string& name) { run_window_command(name); }) {
  mark_main_thread();
}

gboolean GtkShell::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  // The window never closes by itself: unsaved work lives in the page.
  request_close(shell->app_);
  return TRUE;
}

gboolean GtkShell::on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  shell->focused_ = true;
  shell->emit_event("window-focused", nullptr);
  return FALSE;
}

gboolean GtkShell::on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  shell->focused_ = false;
  shell->emit_event("window-blurred", nullptr);
  return FALSE;
}

gboolean GtkShell::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  shell->maximized_ = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  shell->minimized_ = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  return FALSE;
}

gboolean GtkShell::on_delayed_show(gpointer data) {
  static_cast<GtkShell*>(data)->show_main_window_once();
  return G_SOURCE_REMOVE;
}

void GtkShell::create_main_window() {
  if (options_.follow_portal) follow_portal_colour_scheme();
  // Nothing of the page is kept on disk: its state lives in the host, and a
  // test run must leave no cache or storage behind.
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  // A memory cache that keeps loaded files a while: the document viewer
  // model drops a file as soon as nothing uses it, so the page's preloaded
  // fonts and modules were fetched a second time when the page asked for
  // them. The learner's pages come with "no-store" and are never kept.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
  SchemeServer app_scheme = options_.app_scheme;
  if (!app_scheme.answer) app_scheme.answer = app_scheme_answer;
  register_scheme(context, "quillbay", std::move(app_scheme), app_.runtime.blocking);
  register_scheme(context, "preview", options_.preview_scheme, app_.runtime.blocking);
  register_scheme(context, "gallery", options_.gallery_scheme, app_.runtime.blocking);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "quillbay");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "quillbay");

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  bridge_.attach(content);

  WebKitSettings* settings = webkit_settings_new_with_settings(
      "enable-developer-extras", FALSE, "javascript-can-open-windows-automatically", FALSE,
      "enable-back-forward-navigation-gestures", FALSE, "enable-write-console-messages-to-stdout", FALSE, nullptr);
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                       "settings", settings, nullptr));
  g_object_unref(settings);
  bridge_.set_view(view_);

  window_ = GTK_WINDOW(gtk_application_window_new(gtk_app_));
  gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window_), FALSE);
  gtk_window_set_title(window_, std::string(kMainWindow.title).c_str());
  gtk_window_set_default_size(window_, kMainWindow.width, kMainWindow.height);
  // The sizes are the page's: the smallest is asked of the web view, so the
  // menu bar above it is added to the window's own smallest size.
  gtk_widget_set_size_request(GTK_WIDGET(view_), kMainWindow.min_width, kMainWindow.min_height);
  gtk_window_set_icon_name(window_, std::string(kIdentifier).c_str());

  box_ = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
  gtk_box_pack_end(box_, GTK_WIDGET(view_), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(box_));
  gtk_widget_show_all(GTK_WIDGET(box_));

  const GdkRGBA background = to_gdk(kMainWindow.background);
  webkit_web_view_set_background_color(view_, &background);

  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus_in), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(on_focus_out), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);
  connect_file_drop(view_, *this);
  guard_navigation(view_);

  // Hidden, but realized and laid out at its size, so the page lays out
  // before the first show.
  gtk_widget_realize(GTK_WIDGET(window_));
  webkit_web_view_load_uri(view_, options_.start_url.c_str());
}

void GtkShell::place_main_window() {
  if (!window_) return;
  double width = kMainWindow.width;
  double height = kMainWindow.height;
  if (auto saved = app_.state.prefs.lock()->values.window_size) {
    // NaN fails both comparisons and takes the bound.
    width = saved->width >= kMainWindow.min_width ? saved->width : kMainWindow.min_width;
    height = saved->height >= kMainWindow.min_height ? saved->height : kMainWindow.min_height;
  }
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
  GdkMonitor* monitor = nullptr;
  if (display && gdk_window) monitor = gdk_display_get_monitor_at_window(display, gdk_window);
  if (!monitor && display) monitor = gdk_display_get_primary_monitor(display);
  const int chrome = chrome_height();
  if (monitor) {
    // GTK's monitor geometry is already in logical pixels.
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    if (area.width > 0 && width > area.width) width = area.width;
    if (area.height > 0 && height + chrome > area.height) height = std::max(area.height - chrome, 0);
  }
  gtk_window_resize(window_, static_cast<int>(width + 0.5), static_cast<int>(height + 0.5) + chrome);
  gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  colour_window_background(window_, view_);
  g_timeout_add(kShowDelayMs, on_delayed_show, this);
}

void GtkShell::show_main_window_once() {
  if (app_.state.window_shown.exchange(true)) return;
  if (!window_) return;
  gtk_widget_show(GTK_WIDGET(window_));
  gtk_window_present(window_);
}

void GtkShell::on_second_instance(const std::vector<std::string>& argv, const std::string& folder) {
  // Queues the paths and brings the window forward once it has been shown.
  queue_open_requests(app_, second_start_paths(argv, folder));
}

void GtkShell::run_window_command(const std::string& name) {
  if (!window_) return;
  if (name == "plugin:window|start_dragging") {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return;
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(window_, 1, x, y, GDK_CURRENT_TIME);
  } else if (name == "plugin:window|internal_toggle_maximize") {
    if (maximized_ || gtk_window_is_maximized(window_))
      gtk_window_unmaximize(window_);
    else
      gtk_window_maximize(window_);
  }
}

void GtkShell::post_to_main(std::function<void()> work) { qb::post_to_main(std::move(work)); }

void GtkShell::emit_event(const std::string& name, Json payload) { bridge_.emit_event(name, std::move(payload)); }

void GtkShell::show_window_once() {
  qb::post_to_main([this] { show_main_window_once(); });
}

void GtkShell::bring_forward() {
  run_on_main([this] {
    if (!window_) return;
    gtk_window_deiconify(window_);
    gtk_widget_show(GTK_WIDGET(window_));
    gtk_window_present(window_);
  });
}

bool GtkShell::ask_quit_anyway() { return ask_quit_anyway_from_worker(); }

int GtkShell::chrome_height() const {
  int height = 0;
  GList* children = gtk_container_get_children(GTK_CONTAINER(box_));
  for (GList* at = children; at; at = at->next) {
    GtkWidget* child = GTK_WIDGET(at->data);
    if (child == GTK_WIDGET(view_) || !gtk_widget_get_visible(child)) continue;
    int minimum = 0, natural = 0;
    gtk_widget_get_preferred_height(child, &minimum, &natural);
    height += natural;
  }
  g_list_free(children);
  return height;
}

std::optional<WindowSize> GtkShell::size_to_save() {
  if (!window_ || maximized_ || gtk_window_is_maximized(window_)) return std::nullopt;
  int width = 0, height = 0;
  gtk_window_get_size(window_, &width, &height);
  height -= chrome_height();
  if (width <= 0 || height <= 0) return std::nullopt;
  return WindowSize{static_cast<double>(width), static_cast<double>(height)};
}

void GtkShell::end_event_loop() { g_application_quit(G_APPLICATION(gtk_app_)); }

bool GtkShell::minimize() {
  bool done = false;
  run_on_main([&] {
    if (!window_) return;
    gtk_window_iconify(window_);
    done = true;
  });
  return done;
}

bool GtkShell::set_window_size(double width, double height) {
  bool done = false;
  run_on_main([&] {
    if (!window_ || !(width > 0) || !(height > 0)) return;
    // Clamped as doubles first: casting a huge JSON number to int is undefined.
    const auto pixels = [](double v) { return static_cast<int>(std::min(v, 32767.0) + 0.5); };
    gtk_window_resize(window_, pixels(width), pixels(height) + chrome_height());
    done = true;
  });
  return done;
}

std::optional<WindowState> GtkShell::window_state() {
  std::optional<WindowState> state;
  run_on_main([&] {
    if (!window_) return;
    WindowState out;
    out.minimized = minimized_;
    out.visible = gtk_widget_get_visible(GTK_WIDGET(window_));
    out.focused = gtk_window_is_active(window_) || focused_;
    gtk_window_get_size(window_, &out.width, &out.height);
    out.height -= chrome_height();
    out.theme = is_dark_theme() ? "dark" : "light";
    state = out;
  });
  return state;
}

bool GtkShell::copy_text(const std::string& text) { return copy_to_clipboard(text); }

bool GtkShell::open_uri(const std::string& uri) { return open_with_default_handler(uri); }

bool GtkShell::show_folder(const std::string& folder) { return show_folder_in_file_manager(folder); }

bool GtkShell::open_page_in_browser(const std::string& path) { return open_page_in_default_browser(path); }

void GtkShell::apply_menu(std::uint64_t arrival, std::vector<MenuItemState> plan) {
  // The handles are taken under their lock; the items are GTK's, so they
  // change on the main thread, where a plan older than the last is dropped.
  std::shared_ptr<MenuHandles> handles = *app_.state.menu_handles.lock();
  if (!handles) return;
  qb::post_to_main([handles, arrival, plan = std::move(plan)] { apply_menu_plan(*handles, arrival, plan); });
}

std::vector<std::string> GtkShell::pick_files() {
  if (on_main_thread()) return {};  // pickers block their worker, never the loop
  NativeDialogGuard guard(app_);
  return ask_for_files(window_);
}

std::optional<std::string> GtkShell::pick_folder(const std::optional<std::string>& start) {
  if (on_main_thread()) return std::nullopt;
  NativeDialogGuard guard(app_);
  return ask_for_folder(window_, start);
}

}  // namespace qb
