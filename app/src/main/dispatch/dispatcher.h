#pragma once
// The one handler of the page's calls: finds the command, checks its
// arguments, runs its body at once or on the runtime, and answers the call.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "json.h"

namespace qb {

struct App;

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
};

// False only when the name is none of the built commands; the caller then
// rejects with `not_found_text`. A matched call is answered by the body.
bool dispatch_command(App& app, Call call);

std::string not_found_text(const std::string& name);

// The arrival number of the newest call dispatched so far (0 before any).
// Read on the delivering thread, it orders calls against host events.
std::uint64_t arrivals_so_far();

}  // namespace qb
