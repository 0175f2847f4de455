#pragma once
// The application handle a command body receives: the state, the task
// runtime, and the window's services when there is a window.
#include "app_state.h"
#include "dispatch/runtime.h"

namespace qb {

class Platform;  // window services, implemented by the GTK shell

struct App {
  AppState state;
  Runtime runtime;
  Platform* platform = nullptr;  // null without a window (quillbay-call, tests)
};

}  // namespace qb
