// Commands of the application shell.
#include "app.h"
#include "commands/commands.h"

namespace qb {

Outcome cmd_get_launch_flags(App& app, const Args&) {
  const LaunchFlags& flags = app.state.launch;
  Json reply = Json::object();
  reply["speedCheck"] = flags.speed_check;
  reply["speedStart"] = flags.speed_start ? Json(*flags.speed_start) : Json(nullptr);
  reply["selfTest"] = flags.self_test ? Json(*flags.self_test) : Json(nullptr);
  reply["smokeTest"] = flags.smoke_test;
  return Outcome::reply(std::move(reply));
}

}  // namespace qb
