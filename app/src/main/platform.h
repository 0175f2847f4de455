#pragma once
// What command bodies need of the window and the desktop. The GTK shell
// implements it; without a window (quillbay-call, tests) `App::platform` is
// null and bodies answer as the "no window" case of their command.
//
// Every method may be called from a worker thread: the implementation posts
// GTK work to the main thread itself and, where a value is answered, waits
// for it there. Workers never touch GTK directly.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "json.h"
#include "menu_state.h"
#include "prefs.h"

namespace qb {

struct WindowState {
  bool minimized = false;
  bool visible = false;
  bool focused = false;
  int width = 0;
  int height = 0;
  std::string theme;  // "light" or "dark"
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Runs `work` on the main thread (the event loop) and returns at once.
  virtual void post_to_main(std::function<void()> work) = 0;

  // Sends one host event (`menu`, `close-requested`, ...) to the page.
  virtual void emit_event(const std::string& name, Json payload) = 0;

  // Posts the first show of the window to the main thread; later calls do
  // nothing.
  virtual void show_window_once() = 0;

  // The window's side of closing; the close flow calls these on the main
  // thread, except `ask_quit_anyway`, which blocks a watchdog thread until
  // the learner answers the message shown on the main thread.
  virtual void bring_forward() {}  // unminimize, show, focus
  virtual bool ask_quit_anyway() { return false; }
  // The size to store at quit, in logical pixels; none when maximized or
  // when the window cannot say.
  virtual std::optional<WindowSize> size_to_save() { return std::nullopt; }
  // The last step of quitting: the event loop ends, and the program with it.
  virtual void end_event_loop() {}

  // Window test hooks.
  virtual bool minimize() = 0;
  virtual bool set_window_size(double width, double height) = 0;
  virtual std::optional<WindowState> window_state() = 0;

  // Desktop services.
  virtual bool copy_text(const std::string& text) = 0;
  virtual bool open_uri(const std::string& uri) = 0;
  virtual bool show_folder(const std::string& folder) = 0;
  // Opens a saved page in the default web browser (never in whatever
  // program the file type is bound to).
  virtual bool open_page_in_browser(const std::string& path) {
    (void)path;
    return false;
  }

  // Sets the native menu's items as `plan` says. Menu states can finish out
  // of order: a plan whose arrival is older than the last applied one must
  // be dropped on the main thread.
  virtual void apply_menu(std::uint64_t arrival, std::vector<MenuItemState> plan) {
    (void)arrival;
    (void)plan;
  }

  // Native dialogs; they block the calling worker until the learner answers.
  virtual std::vector<std::string> pick_files() = 0;
  virtual std::optional<std::string> pick_folder(const std::optional<std::string>& start) = 0;
};

}  // namespace qb
