#pragma once
// The fixed table of the page's commands: names, arguments and where each
// runs. A row whose body is null is not built yet and answers as unknown.
#include <span>
#include <string_view>

#include "dispatch/command.h"
#include "dispatch/json_reader.h"

namespace qb {

enum class ArgType {
  Text,
  Boolean,
  Number,   // any JSON number, read as a 64-bit float
  Count,    // a JSON integer from 0 to 2^64 - 1
  ByteList,
  TextList,
  Records,  // a list of one shared record, each checked by `check`
  Record,   // one shared record, checked by `check`
  Any,
};

enum class Optional { No, Yes };

using RecordCheck = ReadError (*)(const Json& value);

struct ArgSpec {
  std::string_view key;
  ArgType type;
  Optional optional = Optional::No;
  RecordCheck check = nullptr;
};

enum class Runs {
  Now,   // on the thread that delivered the call, before dispatch returns
  Task,  // on a worker of the runtime
};

struct CommandSpec {
  std::string_view name;
  std::span<const ArgSpec> args;
  Runs runs;
  Body body;  // null: not built yet
};

std::span<const CommandSpec> command_table();

// The row of a command whose body is built, or null.
const CommandSpec* find_command(std::string_view name);

// Checks the arguments object against the row; the rejection text on failure.
ReadError check_args(const CommandSpec& spec, const Json& args);

}  // namespace qb
