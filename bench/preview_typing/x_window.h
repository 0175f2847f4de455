// Finding a program's window and giving it the keyboard on an X display
// without a window manager, for the benchmarks that press real keys.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

namespace typing_bench {

// The largest viewable top-level window of the process, with its size.
Window window_of_pid(Display* display, pid_t pid, int* w, int* h);

// Raises the window and gives it the input focus directly.
void focus_window(Display* display, Window window);

// One press and release of a key: a-z for 0..25, space for 26.
void press_letter(Display* display, int index);

}  // namespace typing_bench
