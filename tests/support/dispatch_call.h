#pragma once
// Calling a command the way the page does: through the dispatcher, with JSON
// in and JSON out, waiting for the one answer.
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app.h"
#include "commands/command_table.h"
#include "dispatch/dispatcher.h"

namespace qb::testing {

struct Answer {
  bool handled = false;
  bool ok = false;
  Json value;
};

// Fails the test rather than hang when a body never answers (a FIFO opened
// for reading would block it).
inline Answer call(App& app, const std::string& name, Json args = Json::object()) {
  auto done = std::make_shared<std::promise<std::pair<bool, Json>>>();
  auto future = done->get_future();
  const bool handled = dispatch_command(
      app, {name, std::move(args), Reply([done](bool ok, Json value) { done->set_value({ok, std::move(value)}); })});
  if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    ADD_FAILURE() << name << " did not answer";
    std::abort();
  }
  auto [ok, value] = future.get();
  return {handled, ok, std::move(value)};
}

// The reply of a call that must be answered, not rejected.
inline Json reply(App& app, const std::string& name, Json args = Json::object()) {
  Answer answer = call(app, name, std::move(args));
  EXPECT_TRUE(answer.handled) << name;
  EXPECT_TRUE(answer.ok) << name << ": " << dump_json(answer.value);
  return answer.value;
}

}  // namespace qb::testing
