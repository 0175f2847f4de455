#include "desktop.h"

#include <gtk/gtk.h>

#include "main_thread.h"

namespace qb {

bool copy_to_clipboard(const std::string& text) {
  bool done = false;
  run_on_main([&] {
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (!clipboard) return;
    gtk_clipboard_set_text(clipboard, text.c_str(), static_cast<gint>(text.size()));
    done = true;
  });
  return done;
}

bool open_with_default_handler(const std::string& uri) {
  bool done = false;
  run_on_main([&] { done = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, nullptr); });
  return done;
}

bool show_folder_in_file_manager(const std::string& folder) {
  gchar* uri = g_filename_to_uri(folder.c_str(), nullptr, nullptr);
  if (!uri) return false;
  bool done = false;
  // GDBus is thread-safe: the file manager is asked from this worker, so a
  // slow or missing one never holds up the window.
  if (!on_main_thread()) {
    if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
      const gchar* uris[] = {uri, nullptr};
      GVariant* result = g_dbus_connection_call_sync(
          bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
          "ShowFolders", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
      if (result) {
        g_variant_unref(result);
        done = true;
      }
      g_object_unref(bus);
    }
  }
  if (!done) run_on_main([&] { done = g_app_info_launch_default_for_uri(uri, nullptr, nullptr); });
  g_free(uri);
  return done;
}

bool open_page_in_default_browser(const std::string& path) {
  bool done = false;
  run_on_main([&] {
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (!uri) return;
    if (GAppInfo* browser = g_app_info_get_default_for_uri_scheme("https")) {
      GList uris{uri, nullptr, nullptr};
      done = g_app_info_launch_uris(browser, &uris, nullptr, nullptr);
      g_object_unref(browser);
    }
    g_free(uri);
  });
  return done;
}

}  // namespace qb
