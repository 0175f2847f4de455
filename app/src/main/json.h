#pragma once
// The JSON type of the command bridge: replies keep their keys in the order
// the record declares them.
#include <nlohmann/json.hpp>

namespace qb {
using Json = nlohmann::ordered_json;

// Compact text of a reply; invalid UTF-8 in a learner's text must never make
// the reply fail, so it is replaced rather than thrown on.
inline std::string dump_json(const Json& value) {
  return value.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}
}  // namespace qb
