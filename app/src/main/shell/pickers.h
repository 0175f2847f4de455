#pragma once
// The native file choosers: opening files and choosing a folder. Each runs
// on the main thread without a nested loop and blocks only the worker that
// asked, until the learner answers.
#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <vector>

namespace qb {

// From a worker. The chosen files, none when cancelled.
std::vector<std::string> ask_for_files(GtkWindow* parent);
// From a worker. `start` is the folder the chooser opens in, when it exists.
std::optional<std::string> ask_for_folder(GtkWindow* parent, const std::optional<std::string>& start);

}  // namespace qb
