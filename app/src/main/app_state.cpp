/*
 * Fills the application state at start-up and writes the preferences back later. The launch flags
 * stored here decide in store_prefs whether anything reaches the disk.
 */
#include "app_state.h"

#include <system_error>

#include "files/paths.h"
#include "folders.h"
#include "gallery_dir.h"

namespace qb {

bool init_app_state(AppState& state, LaunchFlags flags) {
  state.launch = std::move(flags);
  state.session_token = make_session_token();
  state.gallery_dir = find_gallery_dir();
  const std::filesystem::path folder = config_dir();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  state.prefs_path = folder / "prefs.json";
  state.prefs.lock()->values = read_prefs_file(state.prefs_path);
  // A folder that already exists is no error for create_directories, so later starts pass as well.
  return !error && is_folder(folder);
}

void store_prefs(const AppState& state, const Prefs& prefs) {
  if (state.is_test_run()) return;
  (void)write_prefs(state.prefs_path, prefs);
}

}  // namespace qb
