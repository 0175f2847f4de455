/*
 * Typed lookups over the JSON object holding one call's arguments. Required keys go through `at`,
 * optional ones through `find`, and lists are filled by the shared readers of json_reader.h. Types
 * are not checked again here, so the arguments must have passed check_args first.
 */
#include "dispatch/command.h"

#include "dispatch/json_reader.h"

namespace qb {

const Json* Args::find(std::string_view key) const {
  auto it = object_.find(key);
  if (it == object_.end() || it->is_null()) return nullptr;
  return &*it;
}

const Json& Args::at(std::string_view key) const { return object_.at(key); }

std::string Args::text(std::string_view key) const { return at(key).get<std::string>(); }

std::optional<std::string> Args::opt_text(std::string_view key) const {
  const Json* value = find(key);
  if (!value) return std::nullopt;
  return value->get<std::string>();
}

bool Args::flag(std::string_view key) const { return at(key).get<bool>(); }

double Args::number(std::string_view key) const { return at(key).get<double>(); }

std::uint64_t Args::count(std::string_view key) const { return at(key).get<std::uint64_t>(); }

std::vector<std::uint8_t> Args::bytes(std::string_view key) const {
  std::vector<std::uint8_t> out;
  // The reader's error is dropped: for [1, 300] it stops at 300 and `out` keeps just the 1.
  read_byte_list(at(key), out);
  return out;
}

std::vector<std::string> Args::texts(std::string_view key) const {
  std::vector<std::string> out;
  read_text_list(at(key), out);
  return out;
}

std::optional<std::vector<std::string>> Args::opt_texts(std::string_view key) const {
  const Json* value = find(key);
  if (!value) return std::nullopt;
  std::vector<std::string> out;
  read_text_list(*value, out);
  return out;
}

}  // namespace qb
