#pragma once
// Files dragged onto the page. WebKit would open a dropped file as a new
// page, throwing away unsaved work, so the drag signals of the view are the
// shell's: the page hears "drag-state" ("enter", "leave") and
// "files-dropped" with the paths. Text drags stay with WebKit.
#include <webkit2/webkit2.h>

namespace qb {

class Platform;

// Connects the view's drag signals; `events` carries what the page hears.
void connect_file_drop(WebKitWebView* view, Platform& events);

}  // namespace qb
