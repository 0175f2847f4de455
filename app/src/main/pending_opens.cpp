#include "pending_opens.h"

#include <mutex>
#include <system_error>

#include "app.h"
#include "files/paths.h"
#include "platform.h"

namespace qb {
namespace {

// Held only for one append or one take, never while an event is sent.
std::mutex g_pending_mutex;
std::vector<std::string> g_pending_opens;

}  // namespace

void append_pending_opens(std::vector<std::string> paths) {
  if (paths.empty()) return;
  std::lock_guard lock(g_pending_mutex);
  g_pending_opens.insert(g_pending_opens.end(), std::make_move_iterator(paths.begin()),
                         std::make_move_iterator(paths.end()));
}

std::vector<std::string> take_pending_opens() {
  std::lock_guard lock(g_pending_mutex);
  return std::exchange(g_pending_opens, {});
}

std::string join_on_folder(const std::filesystem::path& folder, const std::string& argument) {
  return slash_path(folder / std::filesystem::path(argument));
}

void queue_launch_paths(const std::vector<std::string>& args) {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  if (error) return;
  std::vector<std::string> paths;
  paths.reserve(args.size());
  for (const auto& argument : args) paths.push_back(join_on_folder(folder, argument));
  append_pending_opens(std::move(paths));
}

std::vector<std::string> second_start_paths(const std::vector<std::string>& argv,
                                            const std::filesystem::path& working_folder) {
  std::vector<std::string> paths;
  for (std::size_t i = 1; i < argv.size(); ++i) {
    const std::string& argument = argv[i];
    if (!argument.empty() && argument.front() == '-') continue;
    paths.push_back(join_on_folder(working_folder, argument));
  }
  return paths;
}

void queue_open_requests(App& app, std::vector<std::string> paths) {
  if (!app.platform) {
    append_pending_opens(std::move(paths));
    return;
  }
  if (!paths.empty()) {
    append_pending_opens(std::move(paths));
    app.platform->emit_event("open-requested", nullptr);
  }
  // The first show stays with the page's boot and the delayed show.
  if (app.state.window_shown.load()) app.platform->bring_forward();
}

}  // namespace qb
