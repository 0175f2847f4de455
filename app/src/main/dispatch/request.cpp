#include "dispatch/request.h"

#include "content/fast_json.h"
#include "dispatch/json_reader.h"

namespace qb {

std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view detail) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(detail);
}

std::string unreadable_args_text(std::string_view command, const JsonFault& fault, std::size_t args_depth) {
  const auto& where = fault.where;
  const auto& problem = fault.problem;
  const bool in_args = args_depth == 0 || (!where.empty() && where.front() == "args");
  if (in_args && where.size() > args_depth)
    return invalid_args_text(command, where[args_depth], describe_problem(problem));
  if (command.empty()) return "invalid args: " + describe_problem(problem);
  return "invalid args for command `" + std::string(command) + "`: " + describe_problem(problem);
}

namespace {

// Whether a place in a text (`JsonFault::where`, with the arguments object
// at `args_depth`) lies inside an object within a free argument.
bool inside_free_argument(IsFreeArgument free, std::string_view command, const std::vector<std::string>& where,
                          std::size_t args_depth) {
  // The argument's own key, then at least the key of an object inside it.
  if (!free || where.size() < args_depth + 2 || (args_depth > 0 && where.front() != "args")) return false;
  return free(command, where[args_depth]);
}

// One SAX pass of `handler` over the text; false when the parse stopped.
bool sax_read(std::string_view text, StrictDomHandler& handler, JsonPosition& position) {
  return sax_parse_counted(text, handler, position) && !handler.failed();
}

bool all_inside_free_arguments(IsFreeArgument free, std::string_view command,
                               const std::vector<std::vector<std::string>>& places, std::size_t args_depth) {
  for (const auto& where : places)
    if (!inside_free_argument(free, command, where, args_depth)) return false;
  return true;
}

}  // namespace

StrictJson read_args_text(std::string_view command, std::string_view text, IsFreeArgument free) {
  StrictJson strict = parse_json_fast(text);
  if (strict.value || strict.kind != JsonProblemKind::DuplicateKey || !inside_free_argument(free, command, strict.where, 0))
    return strict;
  // A repeated key inside a value the command reads key by key spoils only
  // the object that holds it, as long as every repeat is of that kind.
  JsonPosition position;
  StrictDomHandler handler(position, RepeatedKeys::SpoilObject);
  try {
    if (!sax_read(text, handler, position)) return strict;
  } catch (const std::exception&) {
    return strict;
  }
  if (!all_inside_free_arguments(free, command, handler.spoiled_at(), 0)) return strict;
  StrictJson tolerant;
  tolerant.value = std::move(handler.root());
  return tolerant;
}

Request read_request(std::string_view text, std::string_view name_key, IsFreeArgument free) {
  Request request;
  // The fast reader answers only a text the strict one would read to the
  // same value; whatever is wrong with a call, down to the wording of its
  // refusal, is the strict reader's to say.
  if (auto fast = read_json_fast(text)) {
    const auto name = fast->is_object() ? fast->find(name_key) : fast->end();
    if (fast->is_object() && name != fast->end() && name->is_string()) {
      request.name = name->get<std::string>();
      auto args = fast->find("args");
      if (args != fast->end()) request.args = std::move(*args);
      return request;
    }
  }
  JsonPosition position;
  StrictDomHandler handler(position);
  bool read = false;
  try {
    read = sax_parse_counted(text, handler, position) && !handler.failed();
  } catch (const std::exception& e) {
    request.problem = JsonFault{{e.what(), position.line, position.column}, JsonProblemKind::Syntax, {}};
    return request;
  }
  if (!read && handler.fault().kind == JsonProblemKind::DuplicateKey) {
    // The name comes before the arguments in the page's calls; a repeat
    // inside a value the command reads key by key spoils only its object.
    const Json& partial = handler.root();
    const auto name = partial.is_object() ? partial.find(name_key) : partial.end();
    if (name != partial.end() && name->is_string() &&
        inside_free_argument(free, name->get<std::string>(), handler.fault().where, 1)) {
      JsonPosition again;
      StrictDomHandler tolerant(again, RepeatedKeys::SpoilObject);
      try {
        if (sax_read(text, tolerant, again) && tolerant.root().is_object() &&
            all_inside_free_arguments(free, name->get<std::string>(), tolerant.spoiled_at(), 1)) {
          Json& message = tolerant.root();
          request.name = name->get<std::string>();
          auto args = message.find("args");
          if (args != message.end()) request.args = std::move(*args);
          return request;
        }
      } catch (const std::exception&) {
        // Falls back to the strict reading's refusal.
      }
    }
  }
  Json& message = handler.root();
  // The name is taken even from a text that failed later, so the rejection
  // can say which command it was for.
  const auto name = message.is_object() ? message.find(name_key) : message.end();
  const bool named = message.is_object() && name != message.end() && name->is_string();
  if (named) request.name = name->get<std::string>();
  if (!read) {
    request.problem = handler.fault();
    return request;
  }
  if (!named) {
    const std::string detail = !message.is_object()     ? invalid_type(message, "a call")
                               : name == message.end() ? "missing field `" + std::string(name_key) + "`"
                                                       : invalid_type(*name, "a string");
    request.problem = JsonFault{{detail, position.line, position.column}, JsonProblemKind::Syntax, {}};
    return request;
  }
  auto args = message.find("args");
  if (args != message.end()) request.args = std::move(*args);
  return request;
}

}  // namespace qb
