#pragma once
// What a command body sees and answers.
#include <any>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dispatch/arg_check.h"
#include "json.h"

namespace qb {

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
  explicit Args(const Json& object, std::uint64_t arrival = 0, ReadRecords* read = nullptr)
      : object_(object), arrival_(arrival), read_(read) {}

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

  // A record argument, taken from what the check read (once per call); a
  // body called without the dispatcher reads it here with `read`.
  template <class T>
  T record(std::string_view key, ReadError (*read)(const Json&, T&)) const {
    if (std::any* held = read_ ? read_->find(key) : nullptr; held && held->has_value())
      return std::move(std::any_cast<T&>(*held));
    T out{};
    (void)read(at(key), out);
    return out;
  }

  template <class T>
  std::vector<T> records(std::string_view key, ReadError (*read)(const Json&, T&)) const {
    if (std::any* held = read_ ? read_->find(key) : nullptr; held && held->has_value())
      return std::move(std::any_cast<std::vector<T>&>(*held));
    std::vector<T> out;
    (void)read_list<T>(at(key), out, read);
    return out;
  }

 private:
  const Json& object_;
  std::uint64_t arrival_;
  ReadRecords* read_;
};

}  // namespace qb
