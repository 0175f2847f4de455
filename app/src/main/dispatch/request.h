#pragma once
// Reading one call of the page (or of quillbay-call) from its JSON text,
// strictly: a repeated key or a nesting past the depth limit is refused with
// the bridge's argument error instead of being half-read or crashing.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/strict_json.h"
#include "json.h"

namespace qb {

struct Request {
  // Empty when the text named no command before its problem.
  std::string name;
  Json args = Json::object();
  // Set when the text could not be read as a call.
  std::optional<JsonFault> problem;
};

// Whether the command reads its argument `key` key by key (set_prefs's
// `patch`). A key given twice inside an object within such an argument
// spoils only the object that holds it, which the command then ignores, so
// one bad part of a patch does not cost the others. The command table
// answers it; the reader knows no commands.
using IsFreeArgument = bool (*)(std::string_view command, std::string_view key);

// Reads {NAME_KEY: "name", "args": {...}}; other members are ignored.
Request read_request(std::string_view text, std::string_view name_key, IsFreeArgument free = nullptr);

// Reads a bare arguments text of `command` by the same rules as the
// arguments of a call.
StrictJson read_args_text(std::string_view command, std::string_view text, IsFreeArgument free = nullptr);

// "invalid args `KEY` for command `NAME`: DETAIL", the one wording of every
// argument rejection.
std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view detail);

// The argument rejection of a text that could not be read. `args_depth` is
// where the arguments object sits in `problem.where`: 1 inside a request,
// 0 for a bare arguments text.
std::string unreadable_args_text(std::string_view command, const JsonFault& problem, std::size_t args_depth);

}  // namespace qb
