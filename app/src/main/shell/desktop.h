#pragma once
// The desktop's services: the clipboard, the default browser and handlers,
// the file manager. Each may be called from a worker; GTK work goes to the
// main thread, and the answer says whether the desktop took the request.
#include <string>

namespace qb {

bool copy_to_clipboard(const std::string& text);
bool open_with_default_handler(const std::string& uri);
// Shows the folder in the file manager (over D-Bus, from the worker that
// asks), else opens it with the folder's default handler.
bool show_folder_in_file_manager(const std::string& folder);
// A saved page in the default web browser, never in whatever program the
// file type happens to be bound to.
bool open_page_in_default_browser(const std::string& path);

}  // namespace qb
