#include "close_flow.h"

#include <thread>

#include "app.h"
#include "dispatch/dispatcher.h"
#include "platform.h"

namespace qb {
namespace {

class ThreadTimer : public CloseTimer {
 public:
  void after(std::chrono::milliseconds delay, std::function<void()> work) override {
    std::thread([delay, work = std::move(work)] {
      std::this_thread::sleep_for(delay);
      work();
    }).detach();
  }
};

ThreadTimer g_thread_timer;
std::atomic<CloseTimer*> g_timer{&g_thread_timer};

void end_native_dialog(App& app) {
  app.state.dialog_open.exchange(false);
  if (app.state.close_deferred.exchange(false)) post_close_request(app);
}

}  // namespace

CloseTimer& close_timer() { return *g_timer.load(); }

void set_close_timer(CloseTimer* timer) { g_timer.store(timer ? timer : &g_thread_timer); }

void post_close_request(App& app) {
  if (app.platform) app.platform->post_to_main([&app] { request_close(app); });
}

void post_quit(App& app) {
  if (app.platform) app.platform->post_to_main([&app] { quit_on_main_thread(app); });
}

void request_close(App& app) {
  AppState& state = app.state;
  // With nothing unsaved a close quits even while a native dialog is up.
  if (state.quitting.load() || !state.any_changed.load()) {
    quit_on_main_thread(app);
    return;
  }
  if (state.dialog_open.load()) {
    state.close_deferred.exchange(true);
    return;
  }
  if (app.platform) app.platform->bring_forward();
  const std::uint64_t token = state.close_count.fetch_add(1) + 1;
  // Stored before the token, so an ack that sees this token also sees the
  // number that tells whether it came too early to be this request's.
  state.close_sent_after.store(arrivals_so_far());
  state.pending_close.exchange(token);
  if (app.platform) app.platform->emit_event("close-requested", nullptr);
  close_timer().after(kCloseAckWait, [&app, token] { close_watchdog(app, token); });
}

void close_ack(App& app, std::uint64_t arrival) {
  AppState& state = app.state;
  // An ack runs as a task and may run after a newer request was sent; it
  // clears only a request that was sent before the ack reached the host.
  std::uint64_t pending = state.pending_close.load();
  while (pending != 0) {
    if (arrival <= state.close_sent_after.load()) return;
    if (state.pending_close.compare_exchange_weak(pending, 0)) return;
  }
}

void close_watchdog(App& app, std::uint64_t token) {
  AppState& state = app.state;
  if (state.pending_close.load() != token) return;
  state.pending_close.exchange(0);
  bool quit = false;
  {
    NativeDialogGuard guard(app);
    if (app.platform) quit = app.platform->ask_quit_anyway();
  }
  if (quit) post_quit(app);
}

void quit_on_main_thread(App& app) {
  AppState& state = app.state;
  state.quitting.exchange(true);
  if (app.platform) {
    if (auto size = app.platform->size_to_save()) {
      auto prefs = state.prefs.lock();
      prefs->values.window_size = *size;
      // A failed write keeps the new size in memory; the quit goes on.
      store_prefs(state, prefs->values);
    }
    app.platform->end_event_loop();
  }
}

NativeDialogGuard::NativeDialogGuard(App& app) : app_(app) { app_.state.dialog_open.exchange(true); }

NativeDialogGuard::~NativeDialogGuard() { end_native_dialog(app_); }

}  // namespace qb
