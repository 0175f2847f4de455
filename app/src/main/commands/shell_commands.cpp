// Commands of the application shell.
#include "app.h"
#include "close_flow.h"
#include "commands/commands.h"
#include "platform.h"

namespace qb {

// Unset `speedStart` and `selfTest` are sent as null, but an unset `testFault` has no key at all,
// so a reader must test for its presence.
Outcome cmd_get_launch_flags(App& app, const Args&) {
  const LaunchFlags& flags = app.state.launch;
  Json reply = Json::object();
  reply["speedCheck"] = flags.speed_check;
  reply["speedStart"] = flags.speed_start ? Json(*flags.speed_start) : Json(nullptr);
  reply["selfTest"] = flags.self_test ? Json(*flags.self_test) : Json(nullptr);
  reply["smokeTest"] = flags.smoke_test;
  // A learner's start never carries it, whatever its command line says.
  if (flags.test_fault && is_test_run(flags)) reply["testFault"] = *flags.test_fault;
  return Outcome::reply(std::move(reply));
}

// Without a window this does nothing and still answers null.
Outcome cmd_show_window(App& app, const Args&) {
  if (app.platform) app.platform->show_window_once();
  return Outcome::reply(nullptr);
}

Outcome cmd_close_ack(App& app, const Args& args) {
  close_ack(app, args.arrival());
  return Outcome::reply(nullptr);
}

// Works in every run, unlike cmd_test_quit, which posts the quit only in a test run.
Outcome cmd_quit_now(App& app, const Args&) {
  post_quit(app);
  return Outcome::reply(nullptr);
}

}  // namespace qb
