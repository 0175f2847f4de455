#pragma once
// The argument rows of a command and their check: each argument's key and
// type, and the shared records, read once here and handed to the body.
#include <any>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "dispatch/json_reader.h"

namespace qb {

enum class ArgType {
  Text,
  Boolean,
  Number,   // any JSON number, read as a 64-bit float
  Count,    // a JSON integer from 0 to 2^64 - 1
  ByteList,
  TextList,
  Records,  // a list of one shared record, each element read by `check`
  Record,   // one shared record, read by `check`
  Any,
};

enum class Optional { No, Yes };

// Who answers a path argument holding a NUL: the dispatcher refuses it before
// any body runs, unless the command's own failure list names the answer.
enum class NulInPath { Refused, BodyAnswers };

// Checks one record (or one element of a list of records) by reading it
// into `out`, where the body takes it from; null accepts any value.
using RecordRead = ReadError (*)(const Json& value, std::any& out);

struct ArgSpec {
  std::string_view key;
  ArgType type;
  Optional optional = Optional::No;
  RecordRead check = nullptr;
  NulInPath nul = NulInPath::Refused;
};

enum class Runs {
  Now,   // on the thread that delivered the call, before dispatch returns
  Task,  // on a worker of the runtime
};

// The records a check read, by argument key, until the body takes them.
class ReadRecords {
 public:
  std::any& slot(std::string_view key);
  std::any* find(std::string_view key);

 private:
  std::vector<std::pair<std::string_view, std::any>> slots_;
};

// Checks the arguments object against the rows; the rejection text on
// failure. Records read on the way go into `records` when it is given.
ReadError check_args(std::string_view command, std::span<const ArgSpec> rows, const Json& args,
                     ReadRecords* records = nullptr);

// Readers for the rows of the command table.
template <class T, ReadError (*Read)(const Json&, T&)>
ReadError read_record(const Json& value, std::any& out) {
  T record{};
  if (auto error = Read(value, record)) return error;
  out = std::move(record);
  return std::nullopt;
}

template <class T, ReadError (*Read)(const Json&, T&)>
ReadError read_record_element(const Json& value, std::any& out) {
  if (!out.has_value()) out = std::vector<T>{};
  T record{};
  if (auto error = Read(value, record)) return error;
  std::any_cast<std::vector<T>&>(out).push_back(std::move(record));
  return std::nullopt;
}

}  // namespace qb
