#pragma once
// The WebKit side of the preview and gallery schemes: each request is read
// on the main thread, answered on the runtime's blocking pool by the
// GTK-free answers, and finished back on the main thread, once.
#include <webkit2/webkit2.h>

namespace qb {

// `shell` is the GtkShell whose App answers.
void on_preview_request(WebKitURISchemeRequest* request, gpointer shell);
void on_gallery_request(WebKitURISchemeRequest* request, gpointer shell);

}  // namespace qb
