#include "commands/bridge_call.h"

#include "app_config.h"
#include "commands/command_table.h"
#include "dispatch/request.h"

namespace qb {

void answer_call_text(App& app, std::string_view text, Content content, Reply reply, const ShellCommand& run_shell) {
  Request request = read_request(text, "name", is_free_argument);
  const std::string& name = request.name;
  auto refuse_unreadable = [&] { reply.reject(Json(unreadable_args_text(name, *request.problem, 1))); };
  if (request.problem && name.empty()) return refuse_unreadable();
  switch (route_call(command_permissions(), name, kMainWindow.label, kMainWindow.label, content)) {
    case Route::Refused: reply.reject(Json(acl_refusal_text(name))); return;
    case Route::Shell:
      if (request.problem) return refuse_unreadable();
      if (run_shell) run_shell(name);
      if (name.starts_with("plugin:window|") || name.starts_with("plugin:event|"))
        reply.resolve(nullptr);
      else
        reply.reject(Json(not_found_text(name)));
      return;
    case Route::Dispatch: break;
  }
  // A name the dispatcher does not hold is the bridge's to answer.
  if (!find_command(name)) {
    reply.reject(Json(not_found_text(name)));
    return;
  }
  if (request.problem) return refuse_unreadable();
  dispatch_command(app, Call{name, std::move(request.args), std::move(reply)});
}

}  // namespace qb
