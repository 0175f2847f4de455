#pragma once
// Light or dark: the desktop's colour-scheme preference, and the window's
// background in the look's colour so no white flashes before the page paints.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "app_config.h"

namespace qb {

GdkRGBA to_gdk(Rgba colour);

// Asks the settings portal for the desktop's colour scheme; GTK and WebKit
// then follow it through GtkSettings. Without a session bus or a portal
// GtkSettings alone decides.
void follow_portal_colour_scheme();

bool is_dark_theme();

// Colours the window and the view's background for the current look.
void colour_window_background(GtkWindow* window, WebKitWebView* view);

}  // namespace qb
