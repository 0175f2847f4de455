// The yardstick of the start-up benchmark: a bare WebKitGTK window that
// loads one small page from memory and shows itself once the page is in.
// It paints the way the program does: on the processor where the machine
// has no GPU render node (bench/bare_painting.h, the program's rule in the
// benchmarks' own code). With
// --gl-painting it keeps the engine's GL painting whatever the machine, and
// with --no-acceleration it draws without hardware acceleration: yardsticks
// that show what each setting alone is worth.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string_view>

#include "../bare_painting.h"

namespace {

constexpr const char* kPage =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>small</title></head>"
    "<body style=\"font-family: sans-serif; margin: 15vh 10vw\"><h1>Hello!</h1>"
    "<p>One small page, loaded from memory.</p></body></html>";

}  // namespace

int main(int argc, char** argv) {
  const std::string_view flag = argc > 1 ? argv[1] : "";
  // First, before any thread exists: the choice sets an environment variable.
  if (flag == "--gl-painting")
    ::unsetenv(bare::kProcessorPaintingVar);
  else
    bare::choose_bare_painting(false);
  gtk_init(&argc, &argv);
  const bool accelerated = flag != "--no-acceleration";
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bare-webkit");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  GtkWidget* view = webkit_web_view_new();
  if (!accelerated)
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show(view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                     if (event == WEBKIT_LOAD_FINISHED) gtk_widget_show(GTK_WIDGET(data));
                   }),
                   window);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kPage, "about:blank");
  gtk_main();
  return 0;
}
