#include "quit_dialog.h"

#include <gtk/gtk.h>

#include <future>
#include <memory>

#include "main_thread.h"

namespace qb {

bool ask_quit_anyway_from_worker() {
  if (on_main_thread()) return false;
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

}  // namespace qb
