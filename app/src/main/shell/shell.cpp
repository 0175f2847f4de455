#include "shell.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <cstdio>
#include <future>
#include <memory>

#include "app.h"
#include "app_config.h"
#include "bridge_scripts.h"
#include "close_flow.h"
#include "dispatch/command_table.h"
#include "dispatch/dispatcher.h"
#include "dispatch/request.h"
#include "files/paths.h"
#include "frontend.h"
#include "kinds/kinds.h"
#include "launch_flags.h"
#include "menu_bar.h"
#include "pending_opens.h"
#include "permissions.h"

namespace qb {

namespace {

constexpr guint kShowDelayMs = 1500;

GdkRGBA to_gdk(Rgba c) { return GdkRGBA{c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0}; }

// Answers one request of the app's own origin from the embedded table.
void answer_frontend(WebKitURISchemeRequest* request, gpointer) {
  const FrontendAnswer answer = resolve_frontend(webkit_uri_scheme_request_get_uri(request));
  if (!answer.file) {
    const std::string text = "asset not found: " + answer.path;
    GInputStream* stream = g_memory_input_stream_new_from_data(g_strdup(text.c_str()), text.size(), g_free);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, text.size());
    webkit_uri_scheme_response_set_status(response, 500, nullptr);
    webkit_uri_scheme_response_set_content_type(response, "text/plain");
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    return;
  }
  // The table's bytes live as long as the program: the stream borrows them.
  GInputStream* stream = g_memory_input_stream_new_from_data(answer.file->bytes, answer.file->size, nullptr);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, answer.file->size);
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response, answer.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", std::string(kAppOrigin).c_str());
  if (answer.policy) soup_message_headers_append(headers, "Content-Security-Policy", answer.policy->c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

// The learner's pages and the gallery are served by the live preview; until
// it is there, both schemes answer that nothing is found.
void answer_nothing(WebKitURISchemeRequest* request, gpointer) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

bool has_target(GdkDragContext* context, const char* name) {
  const GdkAtom wanted = gdk_atom_intern_static_string(name);
  for (GList* item = gdk_drag_context_list_targets(context); item; item = item->next)
    if (GDK_POINTER_TO_ATOM(item->data) == wanted) return true;
  return false;
}

std::string random_key() {
  // The key only tells the relay's messages from anything else that might
  // reach the handler; the session token is no secret, so it is not reused.
  return make_session_token();
}

bool allowed_navigation(const char* uri) {
  const std::string_view text = uri ? uri : "";
  return text.starts_with("quillbay://localhost/") || text.starts_with("preview://localhost/") ||
         text == "about:blank" || text == "about:srcdoc";
}

template <class T>
struct Waiter {
  std::promise<T> promise;
};

}  // namespace

// The GTK signal handlers, with access to the shell.
struct ShellCallbacks {
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* shell = static_cast<GtkShell*>(data);
    // The window never closes by itself: unsaved work lives in the page.
    request_close(shell->app_);
    return TRUE;
  }

  static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
    auto* shell = static_cast<GtkShell*>(data);
    shell->focused_ = true;
    shell->emit_event("window-focused", nullptr);
    return FALSE;
  }

  static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
    auto* shell = static_cast<GtkShell*>(data);
    shell->focused_ = false;
    shell->emit_event("window-blurred", nullptr);
    return FALSE;
  }

  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto* shell = static_cast<GtkShell*>(data);
    shell->maximized_ = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    shell->minimized_ = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    return FALSE;
  }

  static gboolean on_drag_motion(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer data) {
    auto* shell = static_cast<GtkShell*>(data);
    if (!has_target(context, "text/uri-list")) return FALSE;  // text drags stay with WebKit
    if (shell->pending_leave_) {
      g_source_remove(shell->pending_leave_);
      shell->pending_leave_ = 0;
    }
    if (!shell->dragging_files_) {
      shell->dragging_files_ = true;
      shell->emit_event("drag-state", "enter");
    }
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    return TRUE;
  }

  static gboolean flush_leave(gpointer data) {
    auto* shell = static_cast<GtkShell*>(data);
    shell->pending_leave_ = 0;
    if (shell->dragging_files_) {
      shell->dragging_files_ = false;
      shell->emit_event("drag-state", "leave");
    }
    return G_SOURCE_REMOVE;
  }

  static void on_drag_leave(GtkWidget*, GdkDragContext*, guint, gpointer data) {
    auto* shell = static_cast<GtkShell*>(data);
    if (!shell->dragging_files_ || shell->pending_leave_) return;
    shell->pending_leave_ = g_idle_add(flush_leave, shell);
  }

  static gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer data) {
    auto* shell = static_cast<GtkShell*>(data);
    if (!has_target(context, "text/uri-list")) return FALSE;
    // The leave GTK sent just before the drop is the drop's own: the page
    // hears it right before the dropped paths, not on its own.
    if (shell->pending_leave_) {
      g_source_remove(shell->pending_leave_);
      shell->pending_leave_ = 0;
    }
    gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
    return TRUE;
  }

  static void on_drag_data(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* selection,
                           guint, guint time, gpointer data) {
    auto* shell = static_cast<GtkShell*>(data);
    if (gtk_selection_data_get_target(selection) != gdk_atom_intern_static_string("text/uri-list")) return;
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    Json paths = Json::array();
    if (gchar** uris = gtk_selection_data_get_uris(selection)) {
      for (gchar** uri = uris; *uri; ++uri) {
        if (gchar* file = g_filename_from_uri(*uri, nullptr, nullptr)) {
          paths.push_back(slash_path(std::filesystem::path(file)));
          g_free(file);
        }
      }
      g_strfreev(uris);
    }
    const bool was_dragging = shell->dragging_files_;
    shell->dragging_files_ = false;
    if (!paths.empty()) {
      shell->emit_event("drag-state", "leave");
      shell->emit_event("files-dropped", std::move(paths));
    } else if (was_dragging) {
      shell->emit_event("drag-state", "leave");
    }
    gtk_drag_finish(context, TRUE, FALSE, time);
  }

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (!allowed_navigation(uri)) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
    }
    return FALSE;
  }

  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

  static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog*, gpointer) {
    return TRUE;  // alert, confirm, prompt and "leave page?" show nothing
  }

  static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                                  gpointer) {
    // Reload, Back and the like would throw away unsaved work.
    GList* items = g_list_copy(webkit_context_menu_get_items(menu));
    for (GList* item = items; item; item = item->next) {
      auto* entry = WEBKIT_CONTEXT_MENU_ITEM(item->data);
      switch (webkit_context_menu_item_get_stock_action(entry)) {
        case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
        case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
        case WEBKIT_CONTEXT_MENU_ACTION_STOP:
        case WEBKIT_CONTEXT_MENU_ACTION_RELOAD:
        case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK:
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK:
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK:
          webkit_context_menu_remove(menu, entry);
          break;
        default: break;
      }
    }
    g_list_free(items);
    return webkit_context_menu_get_n_items(menu) == 0;
  }

  static gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer data) {
    static_cast<GtkShell*>(data)->handle_bridge_message(value, reply);
    return TRUE;
  }

  static gboolean on_delayed_show(gpointer data) {
    static_cast<GtkShell*>(data)->show_main_window_once();
    return G_SOURCE_REMOVE;
  }
};

GtkShell::GtkShell(App& app, GtkApplication* gtk_app, ShellOptions options)
    : app_(app), gtk_app_(gtk_app), options_(std::move(options)), main_thread_(std::this_thread::get_id()),
      invoke_key_(random_key()) {}

GtkShell::~GtkShell() {
  if (background_css_) g_object_unref(background_css_);
}

namespace {

// The desktop's colour-scheme preference from the settings portal (1 is
// "prefer dark"); GTK and WebKit then follow it through GtkSettings, so the
// page's prefers-color-scheme and the window agree. Without a session bus
// or a portal GtkSettings alone decides.
void follow_portal_colour_scheme() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
      "Read", g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, 500, nullptr, nullptr);
  g_object_unref(bus);
  if (!reply) return;
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  while (value && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
    GVariant* inner = g_variant_get_variant(value);
    g_variant_unref(value);
    value = inner;
  }
  if (value && g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32) && g_variant_get_uint32(value) == 1)
    if (GtkSettings* settings = gtk_settings_get_default())
      g_object_set(settings, "gtk-application-prefer-dark-theme", TRUE, nullptr);
  if (value) g_variant_unref(value);
  g_variant_unref(reply);
}

}  // namespace

void GtkShell::create_main_window() {
  if (options_.follow_portal) follow_portal_colour_scheme();
  // Nothing of the page is kept on disk: its state lives in the host, and a
  // test run must leave no cache or storage behind.
  context_ = webkit_web_context_new_ephemeral();
  // A memory cache that keeps loaded files a while: the document viewer
  // model drops a file as soon as nothing uses it, so the page's preloaded
  // fonts and modules were fetched a second time when the page asked for
  // them. The learner's pages come with "no-store" and are never kept.
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
  auto app_scheme = options_.app_scheme ? options_.app_scheme : answer_frontend;
  auto preview_scheme = options_.preview_scheme ? options_.preview_scheme : answer_nothing;
  auto gallery_scheme = options_.gallery_scheme ? options_.gallery_scheme : answer_nothing;
  webkit_web_context_register_uri_scheme(context_, "quillbay", app_scheme, options_.scheme_data, nullptr);
  webkit_web_context_register_uri_scheme(context_, "preview", preview_scheme, options_.scheme_data, nullptr);
  webkit_web_context_register_uri_scheme(context_, "gallery", gallery_scheme, options_.scheme_data, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, "quillbay");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "quillbay");

  content_ = webkit_user_content_manager_new();
  const char* allow[] = {"quillbay://localhost/*", nullptr};
  const std::string world(kBridgeWorld);
  const std::string freeze(kFreezeScript);
  const std::string main_world(kMainWorldScript);
  const std::string relay = relay_script(invoke_key_);
  for (const std::string* source : {&freeze, &main_world}) {
    WebKitUserScript* script =
        webkit_user_script_new(source->c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content_, script);
    webkit_user_script_unref(script);
  }
  WebKitUserScript* relay_script_value =
      webkit_user_script_new_for_world(relay.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world.c_str(), allow, nullptr);
  webkit_user_content_manager_add_script(content_, relay_script_value);
  webkit_user_script_unref(relay_script_value);
  // In a named world the handler is invisible to the main world of every
  // frame, the learner's previewed page included.
  const std::string handler(kBridgeHandler);
  webkit_user_content_manager_register_script_message_handler_with_reply(content_, handler.c_str(), world.c_str());
  g_signal_connect(content_, ("script-message-with-reply-received::" + handler).c_str(),
                   G_CALLBACK(ShellCallbacks::on_bridge_message), this);

  WebKitSettings* settings = webkit_settings_new_with_settings(
      "enable-developer-extras", FALSE, "javascript-can-open-windows-automatically", FALSE,
      "enable-back-forward-navigation-gestures", FALSE, "enable-write-console-messages-to-stdout", FALSE, nullptr);
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager",
                                       content_, "settings", settings, nullptr));
  g_object_unref(settings);

  window_ = GTK_WINDOW(gtk_application_window_new(gtk_app_));
  gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window_), FALSE);
  gtk_window_set_title(window_, std::string(kMainWindow.title).c_str());
  gtk_window_set_default_size(window_, kMainWindow.width, kMainWindow.height);
  // The sizes are the page's: the smallest is asked of the web view, so the
  // menu bar above it is added to the window's own smallest size.
  gtk_widget_set_size_request(GTK_WIDGET(view_), kMainWindow.min_width, kMainWindow.min_height);
  gtk_window_set_icon_name(window_, std::string(kIdentifier).c_str());

  box_ = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
  gtk_box_pack_end(box_, GTK_WIDGET(view_), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(box_));
  gtk_widget_show_all(GTK_WIDGET(box_));

  const GdkRGBA background = to_gdk(kMainWindow.background);
  webkit_web_view_set_background_color(view_, &background);

  g_signal_connect(window_, "delete-event", G_CALLBACK(ShellCallbacks::on_delete), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(ShellCallbacks::on_focus_in), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(ShellCallbacks::on_focus_out), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(ShellCallbacks::on_window_state), this);
  g_signal_connect(view_, "drag-motion", G_CALLBACK(ShellCallbacks::on_drag_motion), this);
  g_signal_connect(view_, "drag-leave", G_CALLBACK(ShellCallbacks::on_drag_leave), this);
  g_signal_connect(view_, "drag-drop", G_CALLBACK(ShellCallbacks::on_drag_drop), this);
  g_signal_connect(view_, "drag-data-received", G_CALLBACK(ShellCallbacks::on_drag_data), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(ShellCallbacks::on_decide_policy), this);
  g_signal_connect(view_, "create", G_CALLBACK(ShellCallbacks::on_create), this);
  g_signal_connect(view_, "script-dialog", G_CALLBACK(ShellCallbacks::on_script_dialog), this);
  g_signal_connect(view_, "context-menu", G_CALLBACK(ShellCallbacks::on_context_menu), this);

  // Hidden, but realized and laid out at its size, so the page lays out
  // before the first show.
  gtk_widget_realize(GTK_WIDGET(window_));
  webkit_web_view_load_uri(view_, options_.start_url.c_str());
}

bool GtkShell::is_dark_theme() const {
  GtkSettings* settings = gtk_settings_get_default();
  gboolean prefer_dark = FALSE;
  gchar* theme = nullptr;
  if (settings) g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &theme, nullptr);
  bool dark = prefer_dark;
  if (theme) {
    const std::string name = theme;
    dark = dark || name.ends_with("-dark") || name.ends_with(":dark");
    g_free(theme);
  }
  if (const char* forced = g_getenv("GTK_THEME")) dark = dark || std::string_view(forced).ends_with(":dark");
  return dark;
}

void GtkShell::place_main_window() {
  if (!window_) return;
  double width = kMainWindow.width;
  double height = kMainWindow.height;
  if (auto saved = app_.state.prefs.lock()->values.window_size) {
    // NaN fails both comparisons and takes the bound.
    width = saved->width >= kMainWindow.min_width ? saved->width : kMainWindow.min_width;
    height = saved->height >= kMainWindow.min_height ? saved->height : kMainWindow.min_height;
  }
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
  GdkMonitor* monitor = nullptr;
  if (display && gdk_window) monitor = gdk_display_get_monitor_at_window(display, gdk_window);
  if (!monitor && display) monitor = gdk_display_get_primary_monitor(display);
  const int chrome = chrome_height();
  if (monitor) {
    // GTK's monitor geometry is already in logical pixels.
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    if (area.width > 0 && width > area.width) width = area.width;
    if (area.height > 0 && height + chrome > area.height) height = std::max(area.height - chrome, 0);
  }
  gtk_window_resize(window_, static_cast<int>(width + 0.5), static_cast<int>(height + 0.5) + chrome);
  gtk_window_set_position(window_, GTK_WIN_POS_CENTER);

  const GdkRGBA colour = to_gdk(is_dark_theme() ? kDarkBackground : kLightBackground);
  gchar* css_colour = gdk_rgba_to_string(&colour);
  const std::string css = std::string("window { background-color: ") + css_colour + "; }";
  g_free(css_colour);
  background_css_ = gtk_css_provider_new();
  if (gtk_css_provider_load_from_data(background_css_, css.c_str(), -1, nullptr)) {
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window_)),
                                   GTK_STYLE_PROVIDER(background_css_), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    webkit_web_view_set_background_color(view_, &colour);
  }
  g_timeout_add(kShowDelayMs, ShellCallbacks::on_delayed_show, this);
}

void GtkShell::show_main_window_once() {
  if (app_.state.window_shown.exchange(true)) return;
  if (!window_) return;
  gtk_widget_show(GTK_WIDGET(window_));
  gtk_window_present(window_);
}

void GtkShell::on_second_instance(const std::vector<std::string>& argv, const std::string& folder) {
  // Queues the paths and brings the window forward once it has been shown.
  queue_open_requests(app_, second_start_paths(argv, folder));
}

void GtkShell::post_to_main(std::function<void()> work) {
  auto* owned = new std::function<void()>(std::move(work));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      owned, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void GtkShell::run_on_main(const std::function<void()>& work) {
  if (on_main_thread()) {
    work();
    return;
  }
  std::promise<void> done;
  auto finished = done.get_future();
  post_to_main([&] {
    work();
    done.set_value();
  });
  finished.wait();
}

void GtkShell::emit_event(const std::string& name, Json payload) {
  Json message = Json::object();
  message["event"] = name;
  message["payload"] = std::move(payload);
  // The detail is one JSON text written as a string literal, which the
  // page's world reads and parses.
  auto script = std::make_shared<std::string>("document.dispatchEvent(new CustomEvent(\"quillbay:event\", {detail: " +
                                              dump_json(Json(dump_json(message))) + "}));");
  auto send = [this, script] {
    if (!view_) return;
    const std::string world(kBridgeWorld);
    webkit_web_view_evaluate_javascript(view_, script->c_str(), static_cast<gssize>(script->size()), world.c_str(),
                                        nullptr, nullptr, nullptr, nullptr);
  };
  if (on_main_thread())
    send();
  else
    post_to_main(send);
}

void GtkShell::show_window_once() {
  post_to_main([this] { show_main_window_once(); });
}

void GtkShell::quit_app() { post_quit(app_); }

void GtkShell::bring_forward() {
  run_on_main([this] {
    if (!window_) return;
    gtk_window_deiconify(window_);
    gtk_widget_show(GTK_WIDGET(window_));
    gtk_window_present(window_);
  });
}

bool GtkShell::ask_quit_anyway() {
  if (on_main_thread()) return false;  // the design never asks from there
  auto waiter = std::make_shared<std::promise<bool>>();
  auto answer = waiter->get_future();
  post_to_main([waiter] {
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_NONE, "%s",
                                               "Quillbay is not answering.");
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s",
                                             "Quit anyway? Changes since your last Save may be lost.");
    gtk_window_set_title(GTK_WINDOW(dialog), "Quillbay is not answering.");
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "Keep working", GTK_RESPONSE_CANCEL, "Quit anyway",
                           GTK_RESPONSE_ACCEPT, nullptr);
    auto* held = new std::shared_ptr<std::promise<bool>>(waiter);
    g_signal_connect_data(
        dialog, "response",
        G_CALLBACK(+[](GtkDialog* self, gint response, gpointer data) {
          auto* promise = static_cast<std::shared_ptr<std::promise<bool>>*>(data);
          (*promise)->set_value(response == GTK_RESPONSE_ACCEPT);
          g_signal_handlers_disconnect_matched(self, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, data);
          delete promise;
          gtk_widget_destroy(GTK_WIDGET(self));
        }),
        held, nullptr, GConnectFlags(0));
    gtk_widget_show(dialog);
  });
  return answer.get();
}

int GtkShell::chrome_height() const {
  int height = 0;
  GList* children = gtk_container_get_children(GTK_CONTAINER(box_));
  for (GList* at = children; at; at = at->next) {
    GtkWidget* child = GTK_WIDGET(at->data);
    if (child == GTK_WIDGET(view_) || !gtk_widget_get_visible(child)) continue;
    int minimum = 0, natural = 0;
    gtk_widget_get_preferred_height(child, &minimum, &natural);
    height += natural;
  }
  g_list_free(children);
  return height;
}

std::optional<WindowSize> GtkShell::size_to_save() {
  if (!window_ || maximized_ || gtk_window_is_maximized(window_)) return std::nullopt;
  int width = 0, height = 0;
  gtk_window_get_size(window_, &width, &height);
  height -= chrome_height();
  if (width <= 0 || height <= 0) return std::nullopt;
  return WindowSize{static_cast<double>(width), static_cast<double>(height)};
}

void GtkShell::end_application() { g_application_quit(G_APPLICATION(gtk_app_)); }

bool GtkShell::minimize() {
  bool done = false;
  run_on_main([&] {
    if (!window_) return;
    gtk_window_iconify(window_);
    done = true;
  });
  return done;
}

bool GtkShell::set_window_size(double width, double height) {
  bool done = false;
  run_on_main([&] {
    if (!window_ || !(width > 0) || !(height > 0)) return;
    // Clamped as doubles first: casting a huge JSON number to int is undefined.
    const auto pixels = [](double v) { return static_cast<int>(std::min(v, 32767.0) + 0.5); };
    gtk_window_resize(window_, pixels(width), pixels(height) + chrome_height());
    done = true;
  });
  return done;
}

std::optional<WindowState> GtkShell::window_state() {
  std::optional<WindowState> state;
  run_on_main([&] {
    if (!window_) return;
    WindowState out;
    out.minimized = minimized_;
    out.visible = gtk_widget_get_visible(GTK_WIDGET(window_));
    out.focused = gtk_window_is_active(window_) || focused_;
    gtk_window_get_size(window_, &out.width, &out.height);
    out.height -= chrome_height();
    out.theme = is_dark_theme() ? "dark" : "light";
    state = out;
  });
  return state;
}

bool GtkShell::copy_text(const std::string& text) {
  bool done = false;
  run_on_main([&] {
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (!clipboard) return;
    gtk_clipboard_set_text(clipboard, text.c_str(), static_cast<gint>(text.size()));
    done = true;
  });
  return done;
}

bool GtkShell::open_uri(const std::string& uri) {
  bool done = false;
  run_on_main([&] { done = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, nullptr); });
  return done;
}

bool GtkShell::show_folder(const std::string& folder) {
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

bool GtkShell::open_page_in_browser(const std::string& path) {
  bool done = false;
  run_on_main([&] {
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (!uri) return;
    // The browser is whatever handles web addresses, never the program the
    // file type happens to be bound to.
    if (GAppInfo* browser = g_app_info_get_default_for_uri_scheme("https")) {
      GList uris{uri, nullptr, nullptr};
      done = g_app_info_launch_uris(browser, &uris, nullptr, nullptr);
      g_object_unref(browser);
    }
    g_free(uri);
  });
  return done;
}

void GtkShell::apply_menu(std::uint64_t arrival, std::vector<MenuItemState> plan) {
  // The handles are taken under their lock; the items are GTK's, so they
  // change on the main thread, where a plan older than the last is dropped.
  std::shared_ptr<MenuHandles> handles = *app_.state.menu_handles.lock();
  if (!handles) return;
  post_to_main([handles, arrival, plan = std::move(plan)] { apply_menu_plan(*handles, arrival, plan); });
}

namespace {

struct PickRequest {
  GtkFileChooserAction action;
  bool multiple;
  std::optional<std::string> start;
  std::promise<std::vector<std::string>> answer;
};

void run_picker(GtkWindow* parent, std::shared_ptr<PickRequest> request) {
  const bool folder = request->action == GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
  // Neither dialog has a title of its own; the system names them.
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(nullptr, parent,
                                                              request->action, folder ? "_Choose" : "_Open",
                                                              "_Cancel");
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), request->multiple);
  if (!folder) {
    GtkFileFilter* all = gtk_file_filter_new();
    gtk_file_filter_set_name(all, "All files");
    gtk_file_filter_add_pattern(all, "*");
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), all);
    GtkFileFilter* web = gtk_file_filter_new();
    gtk_file_filter_set_name(web, "Web pages and style files");
    for (const FileKind& kind : KINDS)
      for (const auto extension : kind.extensions) {
        // Patterns are case-sensitive; the kinds match any letter case.
        std::string pattern = "*.";
        for (char c : extension) {
          const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
          pattern += upper == c ? std::string(1, c) : std::string("[") + c + upper + "]";
        }
        gtk_file_filter_add_pattern(web, pattern.c_str());
      }
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), web);
  }
  if (request->start && g_file_test(request->start->c_str(), G_FILE_TEST_IS_DIR))
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), request->start->c_str());
  auto* held = new std::shared_ptr<PickRequest>(std::move(request));
  g_signal_connect_data(
      chooser, "response",
      G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
        auto* pick = static_cast<std::shared_ptr<PickRequest>*>(data);
        std::vector<std::string> chosen;
        if (response == GTK_RESPONSE_ACCEPT) {
          GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
          for (GSList* item = files; item; item = item->next) {
            chosen.push_back(slash_path(std::filesystem::path(static_cast<const char*>(item->data))));
            g_free(item->data);
          }
          g_slist_free(files);
        }
        (*pick)->answer.set_value(std::move(chosen));
        g_signal_handlers_disconnect_matched(dialog, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, data);
        delete pick;
        g_object_unref(dialog);
      }),
      held, nullptr, GConnectFlags(0));
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

}  // namespace

std::vector<std::string> GtkShell::pick_files() {
  if (on_main_thread()) return {};  // pickers block their worker, never the loop
  NativeDialogGuard guard(app_);
  auto request = std::make_shared<PickRequest>(PickRequest{GTK_FILE_CHOOSER_ACTION_OPEN, true, std::nullopt, {}});
  auto answer = request->answer.get_future();
  post_to_main([this, request] { run_picker(window_, request); });
  return answer.get();
}

std::optional<std::string> GtkShell::pick_folder(const std::optional<std::string>& start) {
  if (on_main_thread()) return std::nullopt;
  NativeDialogGuard guard(app_);
  auto request = std::make_shared<PickRequest>(PickRequest{GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, false, start, {}});
  auto answer = request->answer.get_future();
  post_to_main([this, request] { run_picker(window_, request); });
  auto chosen = answer.get();
  if (chosen.empty()) return std::nullopt;
  return chosen.front();
}

void GtkShell::handle_bridge_message(JSCValue* value, WebKitScriptMessageReply* reply) {
  bridge_calls_.fetch_add(1);
  gchar* raw = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
  const std::string text = raw ? raw : "";
  g_free(raw);
  // Anything without the relay's key is not a call of the page: no answer.
  if (!text.starts_with(invoke_key_)) return;
  // Every keyed message is answered: one the host cannot read (too deep, a
  // repeated key, a lone surrogate) gets the argument error.
  Request request = read_request(std::string_view(text).substr(invoke_key_.size()), "name");

  const std::string uri = webkit_web_view_get_uri(view_) ? webkit_web_view_get_uri(view_) : "";
  const Content content = uri.starts_with(std::string(kAppOrigin) + "/") ? Content::Local : Content::Remote;
  const std::string& name = request.name;

  JSCContext* js = jsc_value_get_context(value);
  g_object_ref(js);
  webkit_script_message_reply_ref(reply);
  // Answered on the main thread, whichever thread the command finishes on.
  auto sink = [this, js, reply](bool ok, Json result) {
    Json envelope = Json::object();
    envelope["ok"] = ok;
    envelope["value"] = std::move(result);
    auto answer = std::make_shared<std::string>(dump_json(envelope));
    auto finish = [js, reply, answer] {
      JSCValue* out = jsc_value_new_string(js, answer->c_str());
      webkit_script_message_reply_return_value(reply, out);
      g_object_unref(out);
      webkit_script_message_reply_unref(reply);
      g_object_unref(js);
    };
    if (on_main_thread())
      finish();
    else
      post_to_main(finish);
  };

  Reply channel(sink);
  if (request.problem && name.empty()) {
    channel.reject(Json(unreadable_args_text(name, *request.problem, 1)));
    return;
  }
  switch (route_call(command_permissions(), name, kMainWindow.label, kMainWindow.label, content)) {
    case Route::Refused: channel.reject(Json(acl_refusal_text(name))); return;
    case Route::Shell:
      if (request.problem) {
        channel.reject(Json(unreadable_args_text(name, *request.problem, 1)));
        return;
      }
      run_shell_command(name);
      if (name.starts_with("plugin:window|") || name.starts_with("plugin:event|"))
        channel.resolve(nullptr);
      else
        channel.reject(Json(not_found_text(name)));
      return;
    case Route::Dispatch: break;
  }
  // A name the dispatcher does not hold is the bridge's to answer.
  if (!find_command(name)) {
    channel.reject(Json(not_found_text(name)));
    return;
  }
  if (request.problem) {
    channel.reject(Json(unreadable_args_text(name, *request.problem, 1)));
    return;
  }
  dispatch_command(app_, Call{name, std::move(request.args), std::move(channel)});
}

void GtkShell::run_shell_command(const std::string& name) {
  if (!window_) return;
  if (name == "plugin:window|start_dragging") {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return;
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(window_, 1, x, y, GDK_CURRENT_TIME);
  } else if (name == "plugin:window|internal_toggle_maximize") {
    if (maximized_ || gtk_window_is_maximized(window_))
      gtk_window_unmaximize(window_);
    else
      gtk_window_maximize(window_);
  }
}

}  // namespace qb
