#include "pickers.h"

#include <cctype>
#include <filesystem>
#include <future>
#include <memory>

#include "files/paths.h"
#include "kinds/kinds.h"
#include "main_thread.h"

namespace qb {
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

std::vector<std::string> ask(GtkWindow* parent, GtkFileChooserAction action, bool multiple,
                             const std::optional<std::string>& start) {
  auto request = std::make_shared<PickRequest>(PickRequest{action, multiple, start, {}});
  auto answer = request->answer.get_future();
  post_to_main([parent, request] { run_picker(parent, request); });
  return answer.get();
}

}  // namespace

std::vector<std::string> ask_for_files(GtkWindow* parent) {
  return ask(parent, GTK_FILE_CHOOSER_ACTION_OPEN, true, std::nullopt);
}

std::optional<std::string> ask_for_folder(GtkWindow* parent, const std::optional<std::string>& start) {
  auto chosen = ask(parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, false, start);
  if (chosen.empty()) return std::nullopt;
  return chosen.front();
}

}  // namespace qb
