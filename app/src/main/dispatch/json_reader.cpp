/*
 * Turns parsed JSON into C++ values and reports a mismatch as text. The scalar readers test the
 * JSON type before they touch `out`, and the list readers hand one of them to read_list, which
 * stops at the first bad element. StructReader judges the shape of the whole value in its
 * constructor; after that, required and optional look fields up through `find` until an error is
 * set.
 */
#include "dispatch/json_reader.h"

#include <limits>

namespace qb {

std::string describe_json(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Json::value_t::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Json::value_t::number_float: return "floating point `" + dump_json(value) + "`";
    case Json::value_t::string: return "string " + dump_json(value);
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
}

std::string invalid_type(const Json& value, std::string_view expected) {
  return "invalid type: " + describe_json(value) + ", expected " + std::string(expected);
}

ReadError read_text(const Json& value, std::string& out) {
  if (!value.is_string()) return invalid_type(value, "a string");
  out = value.get_ref<const std::string&>();
  return std::nullopt;
}

ReadError read_bool(const Json& value, bool& out) {
  if (!value.is_boolean()) return invalid_type(value, "a boolean");
  out = value.get<bool>();
  return std::nullopt;
}

ReadError read_number(const Json& value, double& out) {
  // Integers pass too: 3 reads as 3.0, and one beyond 2^53 may be rounded.
  if (!value.is_number()) return invalid_type(value, "f64");
  out = value.get<double>();
  return std::nullopt;
}

ReadError read_count(const Json& value, std::uint64_t& out) {
  if (value.is_number_unsigned()) {
    out = value.get<std::uint64_t>();
    return std::nullopt;
  }
  // Unsigned values have returned above, so this is a signed one, such as a Json built from an
  // int: 5 is accepted, -5 is an invalid value. A float, even 1.0, falls through to the type
  // error.
  if (value.is_number_integer()) {
    const auto v = value.get<std::int64_t>();
    if (v < 0) return "invalid value: " + describe_json(value) + ", expected u64";
    out = static_cast<std::uint64_t>(v);
    return std::nullopt;
  }
  return invalid_type(value, "u64");
}

ReadError read_byte(const Json& value, std::uint8_t& out) {
  std::uint64_t wide = 0;
  if (!value.is_number_integer()) return invalid_type(value, "u8");
  // -1 stops here and 256 at the range test below, both as an invalid value; 255 is the largest
  // byte accepted.
  if (value.is_number_integer() && !value.is_number_unsigned() && value.get<std::int64_t>() < 0)
    return "invalid value: " + describe_json(value) + ", expected u8";
  wide = value.get<std::uint64_t>();
  if (wide > std::numeric_limits<std::uint8_t>::max())
    return "invalid value: " + describe_json(value) + ", expected u8";
  out = static_cast<std::uint8_t>(wide);
  return std::nullopt;
}

ReadError read_byte_list(const Json& value, std::vector<std::uint8_t>& out) {
  return read_list<std::uint8_t>(value, out, read_byte);
}

ReadError read_text_list(const Json& value, std::vector<std::string>& out) {
  return read_list<std::string>(value, out, read_text);
}

// Keeps a reference to `value` and a span over `fields`, so both must outlive the reader.
StructReader::StructReader(const Json& value, std::string_view struct_name,
                           std::span<const std::string_view> fields)
    : value_(value), fields_(fields) {
  const std::string expected = "struct " + std::string(struct_name);
  if (value.is_object()) return;
  if (value.is_array()) {
    // With three fields, an array of four is refused, while one of two passes and leaves the third
    // field to count as missing.
    if (value.size() > fields.size())
      error_ = "invalid length " + std::to_string(value.size()) + ", expected " + expected + " with at most " +
               std::to_string(fields.size()) + " elements";
    return;
  }
  error_ = invalid_type(value, expected);
}

// A field present as null gives a pointer to that null, not nullptr, so `required` passes it to
// its reader and `optional` skips it. For an object, `index` must be below the number of fields.
const Json* StructReader::find(std::size_t index) const {
  if (value_.is_array()) return index < value_.size() ? &value_[index] : nullptr;
  auto it = value_.find(fields_[index]);
  return it == value_.end() ? nullptr : &*it;
}

}  // namespace qb
