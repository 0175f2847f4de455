#pragma once
// What the page's view may not do: navigate its main frame away from the
// app, open windows, show script dialogs, or offer Reload and Back in its
// context menu. Each would throw away the unsaved work the page holds.
#include <webkit2/webkit2.h>

namespace qb {

void guard_navigation(WebKitWebView* view);

}  // namespace qb
