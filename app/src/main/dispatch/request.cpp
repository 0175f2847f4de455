#include "dispatch/request.h"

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

Request read_request(std::string_view text, std::string_view name_key) {
  Request request;
  JsonPosition position;
  StrictDomHandler handler(position);
  bool read = false;
  try {
    const CountingIterator first(text.data(), &position);
    const CountingIterator last(text.data() + text.size(), nullptr);
    read = Json::sax_parse(first, last, &handler) && !handler.failed();
  } catch (const std::exception& e) {
    request.problem = JsonFault{{e.what(), position.line, position.column}, JsonProblemKind::Syntax, {}};
    return request;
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
