/*
 * Takes one call text from the page to its answer. The text is read into a request, the command's
 * name and the content's permissions choose a route, and the call is then refused, run as a shell
 * command or given to the dispatcher. answers_on_delivering_thread works out the same route
 * beforehand without answering, so a change to the routing here must be made in both.
 */
#include "commands/bridge_call.h"

#include "app_config.h"
#include "commands/command_table.h"
#include "dispatch/request.h"

namespace qb {

Request read_call_text(std::string_view text) { return read_request(text, "name", is_free_argument); }

bool answers_on_delivering_thread(const Request& request, Content content) {
  // An unreadable request runs no command and only gets a rejection, so it is not tied to a
  // thread.
  if (request.problem) return false;
  const auto route = route_call(command_permissions(), request.name, kMainWindow.label, kMainWindow.label, content);
  if (route == Route::Shell) return true;
  const CommandSpec* spec = find_command(request.name);
  return route == Route::Dispatch && spec && spec->runs == Runs::Now;
}

void answer_call_text(App& app, std::string_view text, Content content, Reply reply, const ShellCommand& run_shell) {
  answer_request(app, read_call_text(text), content, std::move(reply), run_shell);
}

void answer_request(App& app, Request request, Content content, Reply reply, const ShellCommand& run_shell,
                    std::uint64_t arrival) {
  const std::string& name = request.name;
  auto refuse_unreadable = [&] { reply.reject(Json(unreadable_args_text(name, *request.problem, 1))); };
  // Without a name there is no route to choose. With one, the route comes first, so a refused
  // command gets the refusal text even when its arguments are unreadable.
  if (request.problem && name.empty()) return refuse_unreadable();
  switch (route_call(command_permissions(), name, kMainWindow.label, kMainWindow.label, content)) {
    case Route::Refused: reply.reject(Json(acl_refusal_text(name))); return;
    case Route::Shell:
      if (request.problem) return refuse_unreadable();
      if (run_shell) run_shell(name);
      // run_shell returns nothing, so the name's prefix alone decides between an empty success and
      // "not found".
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
  dispatch_command(app, Call{name, std::move(request.args), std::move(reply), arrival});
}

}  // namespace qb
