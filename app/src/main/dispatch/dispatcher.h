#pragma once
// The one runner of the page's calls: checks a call's arguments against its
// command's rows, runs the body at once or on a task pool, and answers the
// call. It knows commands only as rows and bodies; the table is the
// commands' own (commands/command_table.h).
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "dispatch/arg_check.h"
#include "dispatch/command.h"
#include "json.h"

namespace qb {

class TaskPool;

// The reply channel of one call. It is answered exactly once: a channel
// dropped without an answer rejects the call, so no page promise ever hangs.
class Reply {
 public:
  using Sink = std::function<void(bool ok, Json value)>;

  explicit Reply(Sink sink) : sink_(std::move(sink)) {}
  Reply(Reply&&) noexcept = default;
  Reply& operator=(Reply&&) noexcept = default;
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  ~Reply();

  void resolve(Json value) { answer(true, std::move(value)); }
  void reject(Json value) { answer(false, std::move(value)); }

 private:
  void answer(bool ok, Json value);
  Sink sink_;
};

struct Call {
  std::string name;
  Json args;
  Reply reply;
  // The number take_arrival gave the call when it arrived; 0 numbers it
  // when it reaches the runner.
  std::uint64_t arrival = 0;
};

// One command as the runner sees it.
struct CommandRun {
  std::string_view name;
  std::span<const ArgSpec> args;
  Runs runs;
  std::function<Outcome(const Args&)> body;
};

// Numbers the call, then checks and runs it now or on `tasks`; the body's
// outcome (or the argument rejection) answers the call.
void run_command(CommandRun command, Call call, TaskPool& tasks);

std::string not_found_text(const std::string& name);

// Numbers a call on its arrival, for a call that reaches the runner later
// than the calls after it (a large text read off the delivering thread): the
// number keeps its place in the page's order. On the delivering thread.
std::uint64_t take_arrival();

// The arrival number of the newest call dispatched so far (0 before any).
// Read on the delivering thread, it orders calls against host events.
std::uint64_t arrivals_so_far();

}  // namespace qb
