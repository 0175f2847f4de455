// Finding a program's window and pressing keys into it, shared by the
// benchmarks that type through the X test extension.
#include "x_window.h"

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace typing_bench {

// Looks only at direct children of the root window, so it relies on no window manager having
// wrapped the program's window in a frame of its own. Returns 0 when nothing matches, and then
// leaves `*w` and `*h` untouched.
Window window_of_pid(Display* display, pid_t pid, int* w, int* h) {
  const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", True);
  if (pid_atom == None) return 0;
  Window root_out, parent_out, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root_out, &parent_out, &children, &count)) return 0;
  Window best = 0;
  long best_area = 0;
  for (unsigned i = 0; i < count; ++i) {
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* value = nullptr;
    if (XGetWindowProperty(display, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &value) != Success)
      continue;
    // Xlib hands back 32-bit property items as an array of `unsigned long`, even where that type
    // is 64 bits wide, hence the cast through it before comparing.
    const bool ours = value && items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(value)) == pid;
    if (value) XFree(value);
    if (!ours) continue;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
    const long area = static_cast<long>(attributes.width) * attributes.height;
    // Strictly greater, so of two equal windows the first one listed stays.
    if (area > best_area) {
      best = children[i];
      best_area = area;
      *w = attributes.width;
      *h = attributes.height;
    }
  }
  if (children) XFree(children);
  return best;
}

void focus_window(Display* display, Window window) {
  XRaiseWindow(display, window);
  XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
  // Waits until the server has handled both requests, so keys pressed afterwards meet the new
  // focus.
  XSync(display, False);
}

void press_letter(Display* display, int index) {
  // Wraps a running counter: 26 gives a space, 27 gives `a` again and 30 gives `d`.
  const int letter = index % 27;
  const KeySym sym = letter == 26 ? XK_space : static_cast<KeySym>(XK_a + letter);
  const KeyCode code = XKeysymToKeycode(display, sym);
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  XFlush(display);
}

}  // namespace typing_bench
