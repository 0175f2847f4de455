// Commands of the open requests that reach the page from outside it.
#include "app.h"
#include "commands/commands.h"
#include "pending_opens.h"

namespace qb {

Outcome cmd_take_open_requests(App&, const Args&) { return Outcome::reply(Json(take_pending_opens())); }

Outcome cmd_test_queue_open(App& app, const Args& args) {
  if (app.state.is_test_run()) queue_open_requests(app, args.texts("paths"));
  return Outcome::reply(nullptr);
}

}  // namespace qb
