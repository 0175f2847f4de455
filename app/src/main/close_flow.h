#pragma once
// The one close request behind every road to closing, the watchdog that
// offers "Quit anyway" when the page does not answer, and quitting.
#include <chrono>
#include <cstdint>
#include <functional>

namespace qb {

struct App;

inline constexpr std::chrono::milliseconds kCloseAckWait{3000};

// Runs work on a plain thread after a delay. Tests put a fake clock here.
class CloseTimer {
 public:
  virtual ~CloseTimer() = default;
  virtual void after(std::chrono::milliseconds delay, std::function<void()> work) = 0;
};

CloseTimer& close_timer();
// Null puts the real timer back.
void set_close_timer(CloseTimer* timer);

// Main thread only.
void request_close(App& app);
// Quitting, in one straight line: marks the run as quitting, stores the
// window's size, and ends the event loop.
void quit_on_main_thread(App& app);

// Post `request_close` / `quit_on_main_thread` to the main thread; dropped
// without a window.
void post_close_request(App& app);
void post_quit(App& app);

// The page's acknowledgement, with the arrival number of its call.
void close_ack(App& app, std::uint64_t arrival);

// Body of the watchdog started for the close request `token`.
void close_watchdog(App& app, std::uint64_t token);

// Held while a native dialog is up: a close request meanwhile waits for the
// dialog and is replayed when the guard goes.
class NativeDialogGuard {
 public:
  explicit NativeDialogGuard(App& app);
  ~NativeDialogGuard();
  NativeDialogGuard(const NativeDialogGuard&) = delete;
  NativeDialogGuard& operator=(const NativeDialogGuard&) = delete;

 private:
  App& app_;
};

}  // namespace qb
