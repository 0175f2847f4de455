#include "drop.h"

#include <filesystem>

#include "files/paths.h"
#include "platform.h"

namespace qb {
namespace {

constexpr const char* kUriList = "text/uri-list";

// A drag of files over the page: GTK reports a drop as "leave" then "drop",
// so the leave waits one idle turn to see whether a drop follows.
struct FileDrop {
  Platform* events = nullptr;
  bool dragging_files = false;
  guint pending_leave = 0;

  void cancel_leave() {
    if (pending_leave) {
      g_source_remove(pending_leave);
      pending_leave = 0;
    }
  }
};

bool has_target(GdkDragContext* context, const char* name) {
  const GdkAtom wanted = gdk_atom_intern_static_string(name);
  for (GList* item = gdk_drag_context_list_targets(context); item; item = item->next)
    if (GDK_POINTER_TO_ATOM(item->data) == wanted) return true;
  return false;
}

gboolean on_drag_motion(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer data) {
  auto* drop = static_cast<FileDrop*>(data);
  if (!has_target(context, kUriList)) return FALSE;  // text drags stay with WebKit
  drop->cancel_leave();
  if (!drop->dragging_files) {
    drop->dragging_files = true;
    drop->events->emit_event("drag-state", "enter");
  }
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;
}

gboolean flush_leave(gpointer data) {
  auto* drop = static_cast<FileDrop*>(data);
  drop->pending_leave = 0;
  if (drop->dragging_files) {
    drop->dragging_files = false;
    drop->events->emit_event("drag-state", "leave");
  }
  return G_SOURCE_REMOVE;
}

void on_drag_leave(GtkWidget*, GdkDragContext*, guint, gpointer data) {
  auto* drop = static_cast<FileDrop*>(data);
  if (!drop->dragging_files || drop->pending_leave) return;
  drop->pending_leave = g_idle_add(flush_leave, drop);
}

gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer data) {
  auto* drop = static_cast<FileDrop*>(data);
  if (!has_target(context, kUriList)) return FALSE;
  // The leave GTK sent just before the drop is the drop's own: the page
  // hears it right before the dropped paths, not on its own.
  drop->cancel_leave();
  gtk_drag_get_data(widget, context, gdk_atom_intern_static_string(kUriList), time);
  return TRUE;
}

void on_drag_data(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* selection, guint,
                  guint time, gpointer data) {
  auto* drop = static_cast<FileDrop*>(data);
  if (gtk_selection_data_get_target(selection) != gdk_atom_intern_static_string(kUriList)) return;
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
  const bool was_dragging = drop->dragging_files;
  drop->dragging_files = false;
  if (!paths.empty()) {
    drop->events->emit_event("drag-state", "leave");
    drop->events->emit_event("files-dropped", std::move(paths));
  } else if (was_dragging) {
    drop->events->emit_event("drag-state", "leave");
  }
  gtk_drag_finish(context, TRUE, FALSE, time);
}

}  // namespace

void connect_file_drop(WebKitWebView* view, Platform& events) {
  auto* drop = new FileDrop{&events};
  // Lives as long as the view.
  g_object_set_data_full(G_OBJECT(view), "quillbay-file-drop", drop, [](gpointer data) {
    auto* owned = static_cast<FileDrop*>(data);
    owned->cancel_leave();
    delete owned;
  });
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_drag_motion), drop);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_drag_leave), drop);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), drop);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data), drop);
}

}  // namespace qb
