// Commands of the preferences file.
#include "app.h"
#include "commands/commands.h"
#include "files/paths.h"
#include "folders.h"
#include "prefs.h"

namespace qb {

Outcome cmd_get_prefs(App& app, const Args&) {
  Prefs prefs = app.state.prefs.lock()->values;
  // A save place that has gone offers the Documents folder instead; the
  // stored value stays until the next start clears it.
  if (!prefs.save_place || !is_folder(*prefs.save_place)) {
    const std::filesystem::path documents = documents_dir();
    prefs.save_place = documents.empty() ? std::nullopt : std::optional(slash_path(documents));
  }
  return Outcome::reply(prefs_json(prefs));
}

Outcome cmd_set_prefs(App& app, const Args& args) {
  auto stored = app.state.prefs.lock();
  apply_prefs_patch(*stored, args.at("patch"), args.arrival());
  // Written while the lock is held, so two patches never interleave their
  // writes.
  store_prefs(app.state, stored->values);
  return Outcome::reply(nullptr);
}

}  // namespace qb
