// The program: reads the launch switches, queues the launch paths, builds
// the compiled-in configuration on a start-up thread and runs the GTK event
// loop, which creates the main window hidden and runs setup (the state, with
// the run's session token, and the menu).
#include <gio/gio.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app.h"
#include "app_config.h"
#include "close_flow.h"
#include "file_size_signal.h"
#include "frontend.h"
#include "commands/content_catalogue.h"
#include "launch_flags.h"
#include "menu_bar.h"
#include "painting.h"
#include "pending_opens.h"
#include "permissions.h"
#include "preview_servers.h"
#include "window.h"

namespace {

struct Startup {
  qb::LaunchFlags flags;
  qb::App* app = nullptr;
  qb::GtkShell* shell = nullptr;
  bool set_up = false;
};

[[noreturn]] void fail_start(const std::string& message) {
  std::fprintf(stderr, "Quillbay could not start: %s\n", message.c_str());
  std::fflush(stderr);
  _exit(101);
}

// Everything the configuration holds is fixed at build time; building it
// here, once, makes the first page request and the first call cheap.
void* make_app_context(void*) {
  (void)qb::command_permissions();
  (void)qb::find_frontend_file("/index.html");
  return nullptr;
}

void build_context() {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 8u << 20);
  pthread_t thread;
  if (pthread_create(&thread, &attributes, make_app_context, nullptr) != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack\n");
    _exit(101);
  }
  pthread_attr_destroy(&attributes);
  if (pthread_join(thread, nullptr) != 0) {
    std::fprintf(stderr, "the generated context failed during creation\n");
    _exit(101);
  }
}

// Single-instance hand-over needs a session bus; without one (a bare CI
// machine, a console) every start runs on its own.
bool session_bus_answers() {
  const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  const char* runtime = g_getenv("XDG_RUNTIME_DIR");
  std::error_code error;
  if (!(address && *address) && !(runtime && std::filesystem::exists(std::filesystem::path(runtime) / "bus", error)))
    return false;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return false;
  g_object_unref(bus);
  return true;
}

void setup_app(Startup& start) {
  if (!qb::init_app_state(start.app->state, start.flags)) fail_start("the configuration folder cannot be made");
  // The gallery folder is known now: the sample catalogue is built on a
  // thread of its own, so the New dialog's first `samples` finds it ready.
  qb::warm_up_catalogue(start.app->state.gallery_dir);
  auto menu = qb::build_menu_bar(*start.app, start.shell->window(), start.shell->menu_slot(), start.shell->web_view());
  *start.app->state.menu_handles.lock() = std::move(menu);
  start.shell->place_main_window();
}

// The system asking the program to end (a terminal's Ctrl+C, a session
// ending, kill) is an exit request: like the close button it becomes a close
// request, so nothing unsaved is lost behind the page's back. A second
// request while a quit is under way quits at once.
gboolean on_exit_signal(gpointer data) {
  auto& start = *static_cast<Startup*>(data);
  if (start.set_up) qb::request_close(*start.app);
  else _exit(0);  // nothing exists yet that could hold unsaved work
  return G_SOURCE_CONTINUE;
}

gint on_command_line(GApplication*, GApplicationCommandLine* command_line, gpointer data) {
  auto& start = *static_cast<Startup*>(data);
  if (g_application_command_line_get_is_remote(command_line)) {
    gint argc = 0;
    gchar** argv = g_application_command_line_get_arguments(command_line, &argc);
    std::vector<std::string> arguments(argv, argv + argc);
    g_strfreev(argv);
    const gchar* folder = g_application_command_line_get_cwd(command_line);
    if (start.shell) start.shell->on_second_instance(arguments, folder ? folder : "");
    return 0;
  }
  if (!start.set_up) {
    start.set_up = true;
    start.shell->create_main_window();
    setup_app(start);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  qb::choose_painting();
  qb::ignore_file_size_signal();
  Startup start;
  start.flags = qb::parse_launch_flags(std::vector<std::string>(argv, argv + argc));
  qb::queue_launch_paths(start.flags.args);

  const bool has_bus = session_bus_answers();
  const bool unique = !qb::is_test_run(start.flags) && has_bus;
  GApplicationFlags flags = G_APPLICATION_HANDLES_COMMAND_LINE;
  if (!unique) flags = GApplicationFlags(flags | G_APPLICATION_NON_UNIQUE);
  GtkApplication* gtk_app = gtk_application_new(std::string(qb::kIdentifier).c_str(), flags);
  g_set_application_name(std::string(qb::kProductName).c_str());

  build_context();

  // The state outlives every worker and posted task: it is never destroyed,
  // the process ends with _exit once the loop is over.
  auto* app = new qb::App();
  qb::ShellOptions options;
  options.follow_portal = has_bus;
  options.preview_scheme = qb::preview_server(*app);
  options.gallery_scheme = qb::gallery_server(*app);
  auto* shell = new qb::GtkShell(*app, gtk_app, options);
  app->platform = shell;
  start.app = app;
  start.shell = shell;
  g_signal_connect(gtk_app, "command-line", G_CALLBACK(on_command_line), &start);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal, on_exit_signal, &start);

  const int status = g_application_run(G_APPLICATION(gtk_app), argc, argv);
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(status);
}
