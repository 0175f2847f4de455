#pragma once
// Typed reading of command arguments and records from JSON, with the same
// wording of mismatches everywhere ("invalid type: null, expected a string").
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "json.h"

namespace qb {

// nullopt when the value was read; otherwise the description of the mismatch.
using ReadError = std::optional<std::string>;

std::string describe_json(const Json& value);
std::string invalid_type(const Json& value, std::string_view expected);

ReadError read_text(const Json& value, std::string& out);
ReadError read_bool(const Json& value, bool& out);
ReadError read_number(const Json& value, double& out);
ReadError read_count(const Json& value, std::uint64_t& out);
ReadError read_byte(const Json& value, std::uint8_t& out);
ReadError read_byte_list(const Json& value, std::vector<std::uint8_t>& out);
ReadError read_text_list(const Json& value, std::vector<std::string>& out);

template <class T>
using ElementReader = ReadError (*)(const Json&, T&);

template <class T>
ReadError read_list(const Json& value, std::vector<T>& out, ElementReader<T> read) {
  if (!value.is_array()) return invalid_type(value, "a sequence");
  out.clear();
  out.reserve(value.size());
  for (const auto& element : value) {
    T item{};
    if (auto error = read(element, item)) return error;
    out.push_back(std::move(item));
  }
  return std::nullopt;
}

// Reads one record that may come as an object (keys by name, other keys
// ignored) or as an array of its fields in declared order, missing trailing
// fields taking their defaults.
class StructReader {
 public:
  StructReader(const Json& value, std::string_view struct_name, std::span<const std::string_view> fields);

  // The first error met so far, if any; later reads do nothing after one.
  const ReadError& error() const { return error_; }

  template <class T>
  void required(std::size_t index, T& out, ElementReader<T> read) {
    if (error_) return;
    const Json* field = find(index);
    if (!field) {
      error_ = "missing field `" + std::string(fields_[index]) + "`";
      return;
    }
    error_ = read(*field, out);
  }

  // A missing or null field keeps the value `out` already holds.
  template <class T>
  void optional(std::size_t index, T& out, ElementReader<T> read) {
    if (error_) return;
    const Json* field = find(index);
    if (!field || field->is_null()) return;
    error_ = read(*field, out);
  }

 private:
  const Json* find(std::size_t index) const;

  const Json& value_;
  std::span<const std::string_view> fields_;
  ReadError error_;
};

}  // namespace qb
