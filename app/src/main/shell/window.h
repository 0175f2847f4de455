#pragma once
// The main window over GTK 3 and WebKitGTK: the window and its one web view,
// its size and look, its first show; and the `Platform` the command bodies
// use, which hands each service to the shell file that does that job. Every
// GTK and WebKit call happens on the main thread.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "bridge.h"
#include "platform.h"
#include "schemes.h"

namespace qb {

struct App;

struct ShellOptions {
  std::string start_url = "quillbay://localhost/index.html";
  // Per scheme, what it does on the main thread when a request arrives
  // (a trace line, say) and the builder of its answers, run on the blocking
  // pool. An app scheme without a builder serves the embedded page; the
  // preview and gallery schemes without one answer that nothing is found.
  SchemeServer app_scheme;
  SchemeServer preview_scheme;
  SchemeServer gallery_scheme;
  bool follow_portal = false;  // ask the settings portal for the colour scheme
};

class GtkShell : public Platform {
 public:
  GtkShell(App& app, GtkApplication* gtk_app, ShellOptions options = {});
  ~GtkShell() override = default;

  // Creates the main window hidden, its page loading (main thread).
  void create_main_window();
  // Sizes, centres and colours the window for the saved size and the theme,
  // and arms the show that follows 1.5 s later unless the page asks first.
  void place_main_window();
  // The menu bar goes above the page.
  GtkBox* menu_slot() const { return box_; }
  GtkWindow* window() const { return window_; }
  WebKitWebView* web_view() const { return view_; }

  // A second start handed over its arguments (main thread).
  void on_second_instance(const std::vector<std::string>& argv, const std::string& folder);

  // Platform
  void post_to_main(std::function<void()> work) override;
  void emit_event(const std::string& name, Json payload) override;
  void show_window_once() override;
  void bring_forward() override;
  bool ask_quit_anyway() override;
  std::optional<WindowSize> size_to_save() override;
  void end_event_loop() override;
  bool minimize() override;
  bool set_window_size(double width, double height) override;
  std::optional<WindowState> window_state() override;
  bool copy_text(const std::string& text) override;
  bool open_uri(const std::string& uri) override;
  bool show_folder(const std::string& folder) override;
  bool open_page_in_browser(const std::string& path) override;
  void apply_menu(std::uint64_t arrival, std::vector<MenuItemState> plan) override;
  std::vector<std::string> pick_files() override;
  std::optional<std::string> pick_folder(const std::optional<std::string>& start) override;

  // Messages that reached the bridge handler, keyed or not, for the checks.
  std::uint64_t bridge_calls() const { return bridge_.calls(); }
  std::uint64_t take_bridge_longest_handling_us() { return bridge_.take_longest_handling_us(); }

 private:
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data);
  static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data);
  static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer data);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data);
  static gboolean on_delayed_show(gpointer data);

  void show_main_window_once();
  // The window commands the page's drag regions send over the bridge.
  void run_window_command(const std::string& name);
  // What the window holds above the page (the menu bar): window sizes are
  // the page's sizes plus this.
  int chrome_height() const;

  App& app_;
  GtkApplication* gtk_app_;
  ShellOptions options_;
  Bridge bridge_;
  GtkWindow* window_ = nullptr;
  GtkBox* box_ = nullptr;
  WebKitWebView* view_ = nullptr;
  bool maximized_ = false;
  bool minimized_ = false;
  bool focused_ = false;
};

}  // namespace qb
