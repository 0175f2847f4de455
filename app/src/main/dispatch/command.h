#pragma once
// What a command body sees and answers.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json.h"

namespace qb {

struct App;

// A body's answer: a reply value, or (for the few commands that can fail as
// a whole) an error code the page compares word for word.
struct Outcome {
  bool ok = true;
  Json value;

  static Outcome reply(Json value) { return {true, std::move(value)}; }
  static Outcome fail(std::string code) { return {false, Json(std::move(code))}; }
};

// The arguments of one call, already checked against the command's table row,
// so these accessors cannot fail for the keys and types the row declares.
class Args {
 public:
  explicit Args(const Json& object, std::uint64_t arrival = 0) : object_(object), arrival_(arrival) {}

  // The call's place in the order calls reached the host (from 1). Tasks may
  // finish in any order; a body whose effect must follow the page's order
  // compares this number.
  std::uint64_t arrival() const { return arrival_; }

  const Json* find(std::string_view key) const;  // null when missing or null
  const Json& at(std::string_view key) const;    // a required argument

  std::string text(std::string_view key) const;
  std::optional<std::string> opt_text(std::string_view key) const;
  bool flag(std::string_view key) const;
  double number(std::string_view key) const;
  std::uint64_t count(std::string_view key) const;
  std::vector<std::uint8_t> bytes(std::string_view key) const;
  std::vector<std::string> texts(std::string_view key) const;
  std::optional<std::vector<std::string>> opt_texts(std::string_view key) const;

 private:
  const Json& object_;
  std::uint64_t arrival_;
};

using Body = Outcome (*)(App& app, const Args& args);

}  // namespace qb
