#pragma once
// The desktop shell over GTK 3 and WebKitGTK: the main window, the page's
// schemes, the command bridge and the window's events. Every GTK and WebKit
// call happens on the main thread; workers reach it through `Platform`.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform.h"

namespace qb {

struct App;

// Answers one request of a custom scheme on the main thread.
using SchemeHandler = void (*)(WebKitURISchemeRequest* request, gpointer data);

struct ShellOptions {
  std::string start_url = "quillbay://localhost/index.html";
  SchemeHandler app_scheme = nullptr;      // null: the embedded page
  SchemeHandler preview_scheme = nullptr;  // null: nothing is served yet
  SchemeHandler gallery_scheme = nullptr;
  gpointer scheme_data = nullptr;
  bool follow_portal = false;  // ask the settings portal for the colour scheme
};

class GtkShell : public Platform {
 public:
  GtkShell(App& app, GtkApplication* gtk_app, ShellOptions options = {});
  ~GtkShell() override;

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
  void quit_app() override;
  void bring_forward() override;
  bool ask_quit_anyway() override;
  std::optional<WindowSize> size_to_save() override;
  void end_application() override;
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
  std::uint64_t bridge_calls() const { return bridge_calls_.load(); }

 private:
  friend struct ShellCallbacks;

  bool on_main_thread() const { return std::this_thread::get_id() == main_thread_; }
  // Runs work on the main thread and waits for it (at once when already there).
  void run_on_main(const std::function<void()>& work);
  void show_main_window_once();
  void handle_bridge_message(JSCValue* value, WebKitScriptMessageReply* reply);
  void run_shell_command(const std::string& name);
  bool is_dark_theme() const;
  // What the window holds above the page (the menu bar): window sizes are
  // the page's sizes plus this.
  int chrome_height() const;

  App& app_;
  GtkApplication* gtk_app_;
  ShellOptions options_;
  std::thread::id main_thread_;
  std::string invoke_key_;
  WebKitWebContext* context_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  GtkWindow* window_ = nullptr;
  GtkBox* box_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GtkCssProvider* background_css_ = nullptr;
  bool maximized_ = false;
  bool minimized_ = false;
  bool focused_ = false;
  // A drag of files over the page: GTK reports a drop as "leave" then
  // "drop", so the leave waits one idle turn to see whether a drop follows.
  bool dragging_files_ = false;
  guint pending_leave_ = 0;
  std::atomic<std::uint64_t> bridge_calls_{0};
};

}  // namespace qb
