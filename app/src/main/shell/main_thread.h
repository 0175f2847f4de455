#pragma once
// Getting work onto the GTK main thread, where every GTK and WebKit call
// happens; workers never touch GTK themselves.
#include <functional>

namespace qb {

// Remembers the calling thread as the main thread; called once at start.
void mark_main_thread();
bool on_main_thread();

// Runs `work` on the main thread and returns at once.
void post_to_main(std::function<void()> work);

// Runs `work` on the main thread and waits for it (at once when already there).
void run_on_main(const std::function<void()>& work);

}  // namespace qb
