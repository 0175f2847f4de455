/*
 * Decides whether the look is dark and paints the window to match. The portal's answer is not
 * returned to the caller: it is written into the process-wide GtkSettings, which is_dark_theme()
 * reads back. So the portal query has to run before the window is coloured, because the colour is
 * picked once per call and does not track later changes.
 */
#include "theme.h"

#include <string>
#include <string_view>

namespace qb {

// GDK channels run from 0 to 1, so 51 becomes 0.2 and 255 becomes 1.0.
GdkRGBA to_gdk(Rgba c) { return GdkRGBA{c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0}; }

// The portal answers 1 for "prefer dark".
void follow_portal_colour_scheme() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return;
  // This blocks the caller for at most 500 ms, and the flag keeps the call from starting a portal
  // that isn't running. Either failure gives a null reply and leaves GtkSettings untouched.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
      "Read", g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, 500, nullptr, nullptr);
  g_object_unref(bus);
  if (!reply) return;
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  // The answer may arrive as a variant inside a variant, so layers are peeled until a plain value
  // remains. Each inner value carries its own reference, which is why the outer one can be
  // released first.
  while (value && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
    GVariant* inner = g_variant_get_variant(value);
    g_variant_unref(value);
    value = inner;
  }
  // Any other answer changes nothing; the preference is only ever switched on here.
  if (value && g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32) && g_variant_get_uint32(value) == 1)
    if (GtkSettings* settings = gtk_settings_get_default())
      g_object_set(settings, "gtk-application-prefer-dark-theme", TRUE, nullptr);
  if (value) g_variant_unref(value);
  g_variant_unref(reply);
}

bool is_dark_theme() {
  GtkSettings* settings = gtk_settings_get_default();
  gboolean prefer_dark = FALSE;
  gchar* theme = nullptr;
  if (settings) g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &theme, nullptr);
  bool dark = prefer_dark;
  // g_object_get hands over a copy of the name, freed below.
  if (theme) {
    const std::string name = theme;
    dark = dark || name.ends_with("-dark") || name.ends_with(":dark");
    g_free(theme);
  }
  // GTK_THEME can name a variant after a colon, as in "Adwaita:dark".
  if (const char* forced = g_getenv("GTK_THEME")) dark = dark || std::string_view(forced).ends_with(":dark");
  return dark;
}

void colour_window_background(GtkWindow* window, WebKitWebView* view) {
  const GdkRGBA colour = to_gdk(is_dark_theme() ? kDarkBackground : kLightBackground);
  gchar* css_colour = gdk_rgba_to_string(&colour);
  const std::string css = std::string("window { background-color: ") + css_colour + "; }";
  g_free(css_colour);
  GtkCssProvider* background = gtk_css_provider_new();
  if (gtk_css_provider_load_from_data(background, css.c_str(), -1, nullptr)) {
    // Application priority outranks the theme's own window background.
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)), GTK_STYLE_PROVIDER(background),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    webkit_web_view_set_background_color(view, &colour);
  }
  // The style context holds its own reference.
  g_object_unref(background);
}

}  // namespace qb
