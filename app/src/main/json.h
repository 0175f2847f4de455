#pragma once
// The JSON type of the command bridge: replies keep their keys in the order
// the record declares them.
#include <string>

#include <nlohmann/json.hpp>

namespace qb {
using Json = nlohmann::ordered_json;

// Compact text of a reply, exactly as nlohmann's compact dump writes it, with
// invalid UTF-8 in a learner's text replaced rather than thrown on. Long
// strings (a 5 MiB page in `read_files`) are copied in runs, not character by
// character.
std::string dump_json(const Json& value);
}  // namespace qb
