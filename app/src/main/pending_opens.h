#pragma once
// The paths waiting for the page to open them (`PENDING_OPENS`): the launch
// paths, a second start's paths and, in test runs, `test_queue_open`'s.
#include <filesystem>
#include <string>
#include <vector>

namespace qb {

struct App;

// Appends the paths in order, as one batch.
void append_pending_opens(std::vector<std::string> paths);

// The whole list in arrival order, leaving it empty.
std::vector<std::string> take_pending_opens();

// The platform's path join (an absolute argument replaces the folder, a
// relative one is appended after a separator, an empty one leaves the folder
// and a separator) as a path text.
std::string join_on_folder(const std::filesystem::path& folder, const std::string& argument);

// Queues the launch paths joined onto the working folder; nothing when the
// working folder cannot be read.
void queue_launch_paths(const std::vector<std::string>& args);

// A second start's arguments (its own program path first) as path texts:
// switches of a second start have no effect on the running instance.
std::vector<std::string> second_start_paths(const std::vector<std::string>& argv,
                                            const std::filesystem::path& working_folder);

// Appends the paths and, when there were any, tells the page with
// `open-requested`; then, even for none, brings the window forward once it
// has been shown for the first time. Without a window the paths only wait.
void queue_open_requests(App& app, std::vector<std::string> paths);

}  // namespace qb
