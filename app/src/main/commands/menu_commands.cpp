// The page's menu state.
#include "app.h"
#include "commands/commands.h"
#include "commands/records.h"
#include "menu_state.h"
#include "platform.h"

namespace qb {

ReadError check_menu_state(const Json& value) {
  MenuState ignored;
  return read_menu_state(value, ignored);
}

Outcome cmd_set_menu_state(App& app, const Args& args) {
  MenuState state;
  read_menu_state(args.at("menuState"), state);
  // A state that arrived before the one already stored is stale: applying
  // it would undo a newer one (and could let a close quit over unsaved work).
  if (!app.state.any_changed.store_if_newer(args.arrival(), state.any_changed)) return Outcome::reply(nullptr);
  if (app.platform) app.platform->apply_menu(args.arrival(), plan_menu(state));
  return Outcome::reply(nullptr);
}

}  // namespace qb
