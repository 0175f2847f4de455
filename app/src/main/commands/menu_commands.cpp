// The page's menu state.
#include "app.h"
#include "commands/commands.h"
#include "commands/records.h"
#include "dispatch/arg_check.h"
#include "menu_state.h"
#include "platform.h"

namespace qb {

ReadError read_menu_state_arg(const Json& value, std::any& out) {
  return read_record<MenuState, read_menu_state>(value, out);
}

Outcome cmd_set_menu_state(App& app, const Args& args) {
  const MenuState state = args.record<MenuState>("menuState", read_menu_state);
  // A state that arrived before the one already stored is stale: applying
  // it would undo a newer one (and could let a close quit over unsaved work).
  if (!app.state.any_changed.store_if_newer(args.arrival(), state.any_changed)) return Outcome::reply(nullptr);
  if (app.platform) app.platform->apply_menu(args.arrival(), plan_menu(state));
  return Outcome::reply(nullptr);
}

}  // namespace qb
