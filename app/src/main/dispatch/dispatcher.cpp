#include "dispatch/dispatcher.h"

#include <atomic>
#include <exception>

#include "dispatch/runtime.h"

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

void run_call(const CommandRun& command, Call& call, std::uint64_t arrival) {
  static const Json kEmpty = Json::object();
  const Json& args = call.args.is_object() ? call.args : kEmpty;
  // The records are read once, here, and the body takes them.
  ReadRecords records;
  if (auto error = check_args(command.name, command.args, call.args, &records)) {
    call.reply.reject(Json(*error));
    return;
  }
  // A body that throws must still answer, or the page would wait forever.
  try {
    Outcome outcome = command.body(Args(args, arrival, &records));
    if (outcome.ok)
      call.reply.resolve(std::move(outcome.value));
    else
      call.reply.reject(std::move(outcome.value));
  } catch (const std::exception& e) {
    call.reply.reject(Json("command " + std::string(command.name) + " failed: " + e.what()));
  } catch (...) {
    call.reply.reject(Json("command " + std::string(command.name) + " failed"));
  }
}

}  // namespace

std::uint64_t arrivals_so_far() { return g_arrivals.load(); }

std::uint64_t take_arrival() { return ++g_arrivals; }

void run_command(CommandRun command, Call call, TaskPool& tasks) {
  // Numbered here, on the thread that delivers calls in the page's order,
  // unless the call was numbered when it arrived.
  const std::uint64_t arrival = call.arrival ? call.arrival : take_arrival();
  if (command.runs == Runs::Now) {
    run_call(command, call, arrival);
    return;
  }
  // std::function needs a copyable callable, so the call travels in a
  // shared_ptr; the task is its only owner.
  auto owned = std::make_shared<Call>(std::move(call));
  tasks.spawn([command = std::move(command), owned, arrival] { run_call(command, *owned, arrival); });
}

}  // namespace qb
