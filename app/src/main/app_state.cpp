#include "app_state.h"

#include <system_error>

#include "app.h"
#include "files/paths.h"
#include "folders.h"

namespace qb {

bool init_app_state(App& app, LaunchFlags flags) {
  app.state.launch = std::move(flags);
  const std::filesystem::path folder = config_dir();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  app.state.prefs_path = folder / "prefs.json";
  app.state.prefs.lock()->values = read_prefs_file(app.state.prefs_path);
  return !error && is_folder(folder);
}

void store_prefs(const AppState& state, const Prefs& prefs) {
  if (state.is_test_run()) return;
  (void)write_prefs(state.prefs_path, prefs);
}

}  // namespace qb
