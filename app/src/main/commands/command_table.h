#pragma once
// The fixed table of the page's commands: names, arguments, where each runs
// and its body. A row whose body is null is not built yet and answers as
// unknown.
#include <span>
#include <string_view>

#include "commands/commands.h"
#include "dispatch/arg_check.h"
#include "dispatch/command.h"
#include "dispatch/dispatcher.h"

namespace qb {


struct CommandSpec {
  std::string_view name;
  std::span<const ArgSpec> args;
  Runs runs;
  Body body;  // null: not built yet
};

std::span<const CommandSpec> command_table();

// The row of a command whose body is built, or null.
const CommandSpec* find_command(std::string_view name);

// Whether the command's argument `key` is one it reads key by key (type
// Any), for the request reader's rule on repeated keys inside it.
bool is_free_argument(std::string_view command, std::string_view key);

// Checks the arguments object against the row; the rejection text on failure.
ReadError check_args(const CommandSpec& spec, const Json& args);

// False only when the name is none of the built commands; the caller then
// rejects with `not_found_text`. A matched call is answered by the body.
bool dispatch_command(App& app, Call call);

}  // namespace qb
