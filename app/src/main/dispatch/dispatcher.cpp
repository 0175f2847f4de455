#include "dispatch/dispatcher.h"

#include <atomic>
#include <exception>

#include "app.h"
#include "dispatch/command_table.h"

namespace qb {

Reply::~Reply() {
  if (sink_) answer(false, Json("command ended without an answer"));
}

void Reply::answer(bool ok, Json value) {
  if (!sink_) return;
  auto sink = std::move(sink_);
  sink_ = nullptr;
  sink(ok, std::move(value));
}

std::string not_found_text(const std::string& name) { return "Command " + name + " not found"; }

namespace {

std::atomic<std::uint64_t> g_arrivals{0};

void run_call(App& app, const CommandSpec& spec, Call& call, std::uint64_t arrival) {
  static const Json kEmpty = Json::object();
  const Json& args = call.args.is_object() ? call.args : kEmpty;
  if (auto error = check_args(spec, call.args)) {
    call.reply.reject(Json(*error));
    return;
  }
  // A body that throws must still answer, or the page would wait forever.
  try {
    Outcome outcome = spec.body(app, Args(args, arrival));
    if (outcome.ok)
      call.reply.resolve(std::move(outcome.value));
    else
      call.reply.reject(std::move(outcome.value));
  } catch (const std::exception& e) {
    call.reply.reject(Json("command " + std::string(spec.name) + " failed: " + e.what()));
  } catch (...) {
    call.reply.reject(Json("command " + std::string(spec.name) + " failed"));
  }
}

}  // namespace

std::uint64_t arrivals_so_far() { return g_arrivals.load(); }

bool dispatch_command(App& app, Call call) {
  const CommandSpec* spec = find_command(call.name);
  if (!spec) return false;
  // Numbered here, on the thread that delivers calls in the page's order.
  const std::uint64_t arrival = ++g_arrivals;
  if (spec->runs == Runs::Now) {
    run_call(app, *spec, call, arrival);
    return true;
  }
  // std::function needs a copyable callable, so the call travels in a
  // shared_ptr; the task is its only owner.
  auto owned = std::make_shared<Call>(std::move(call));
  app.runtime.tasks.spawn([&app, spec, owned, arrival] { run_call(app, *spec, *owned, arrival); });
  return true;
}

}  // namespace qb
