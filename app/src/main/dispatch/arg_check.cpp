/*
 * Checks a command's arguments against its rows before the body uses them. For each row check_args
 * looks up the key, check_value tests the type, and text that names a path is then searched for
 * NUL. The first failure ends the check with a text naming the command and the key. Shared records
 * are parsed during the type check and kept by key in ReadRecords, so the body can take them
 * without a second read.
 */
#include "dispatch/arg_check.h"

#include <algorithm>

#include "dispatch/request.h"

namespace qb {
namespace {

using enum ArgType;

ReadError check_value(const ArgSpec& arg, const Json& value, ReadRecords* records) {
  switch (arg.type) {
    case Text: {
      if (!value.is_string()) return invalid_type(value, "a string");
      return std::nullopt;
    }
    case Boolean: {
      bool ignored;
      return read_bool(value, ignored);
    }
    case Number: {
      double ignored;
      return read_number(value, ignored);
    }
    case Count: {
      std::uint64_t ignored;
      return read_count(value, ignored);
    }
    case ByteList: {
      if (!value.is_array()) return invalid_type(value, "a sequence");
      for (const auto& element : value) {
        std::uint8_t ignored;
        if (auto error = read_byte(element, ignored)) return error;
      }
      return std::nullopt;
    }
    case TextList: {
      if (!value.is_array()) return invalid_type(value, "a sequence");
      for (const auto& element : value)
        if (!element.is_string()) return invalid_type(element, "a string");
      return std::nullopt;
    }
    case Records: {
      if (!value.is_array()) return invalid_type(value, "a sequence");
      if (!arg.check) return std::nullopt;
      std::any scratch;
      // Fetched once before the loop, so all elements gather in the same std::any. An empty list
      // leaves a slot without a value, since the reader makes the vector at the first element.
      std::any& out = records ? records->slot(arg.key) : scratch;
      for (const auto& element : value)
        if (auto error = arg.check(element, out)) return error;
      return std::nullopt;
    }
    case Record: {
      if (!arg.check) return std::nullopt;
      std::any scratch;
      return arg.check(value, records ? records->slot(arg.key) : scratch);
    }
    case Any: return std::nullopt;
  }
  return std::nullopt;
}

// A NUL cuts a path short at the system call, so the file touched would not
// be the one any check looked at: a path argument holding one is refused.
bool names_paths(const ArgSpec& arg) {
  static constexpr std::string_view kPathKeys[] = {"path",   "paths",  "from",   "to",    "folder", "parent",
                                                   "picked", "root",   "target", "start", "tabs",   "files"};
  if (arg.type != Text && arg.type != TextList) return false;
  for (const auto key : kPathKeys)
    if (arg.key == key) return true;
  return false;
}

// Must run after check_value: get_ref throws on anything but a string, and only the type check
// ensures that the value or each list element is one.
ReadError check_no_nul(const Json& value) {
  auto has_nul = [](const Json& text) { return text.get_ref<const std::string&>().find('\0') != std::string::npos; };
  const bool found = value.is_string() ? has_nul(value) : std::any_of(value.begin(), value.end(), has_nul);
  if (found) return std::string("invalid value: a NUL character inside a path, expected a path without NUL");
  return std::nullopt;
}

}  // namespace

// Adding a key may move the existing slots, so a returned reference holds only until the next new
// key. The keys are views, and their text must outlive this object.
std::any& ReadRecords::slot(std::string_view key) {
  for (auto& [name, value] : slots_)
    if (name == key) return value;
  return slots_.emplace_back(key, std::any()).second;
}

// Unlike `slot`, this adds nothing: a key no check has stored under gives null.
std::any* ReadRecords::find(std::string_view key) {
  for (auto& [name, value] : slots_)
    if (name == key) return &value;
  return nullptr;
}

ReadError check_args(std::string_view command, std::span<const ArgSpec> rows, const Json& args,
                     ReadRecords* records) {
  for (const auto& arg : rows) {
    const Json* value = nullptr;
    if (args.is_object()) {
      auto it = args.find(arg.key);
      if (it != args.end()) value = &*it;
    }
    // Null counts as missing only for an optional argument. For a required one it goes on to
    // check_value, where a Text row refuses it and an Any row accepts it.
    if (!value || (arg.optional == Optional::Yes && value->is_null())) {
      if (arg.optional == Optional::Yes) continue;
      return invalid_args_text(command, arg.key,
                               "command " + std::string(command) + " missing required key " + std::string(arg.key));
    }
    if (auto error = check_value(arg, *value, records)) return invalid_args_text(command, arg.key, *error);
    if (names_paths(arg) && arg.nul == NulInPath::Refused)
      if (auto error = check_no_nul(*value)) return invalid_args_text(command, arg.key, *error);
  }
  return std::nullopt;
}

}  // namespace qb
