#include "content/fast_json.h"

#include <simdjson.h>

#include <cstring>
#include <string>
#include <unordered_set>
#include <utility>

namespace qb {
namespace {

using Json = nlohmann::ordered_json;
using simdjson::dom::element;
using simdjson::dom::element_type;

// Objects this small are checked for a repeated key by comparing the keys
// pairwise, which costs less than filling a set.
constexpr std::size_t kFewKeys = 16;
// A parser kept per thread serves the many small calls without allocating;
// larger texts get a parser of their own, so a 5 MB call does not leave tens
// of megabytes of buffers behind on every worker that read one.
constexpr std::size_t kKeptParserCapacity = 1 << 20;

class Converter {
 public:
  // False where the strict reader would refuse or could read differently.
  bool convert(const element& from, Json& to, std::size_t depth) {
    switch (from.type()) {
      case element_type::ARRAY: return convert_array(from, to, depth + 1);
      case element_type::OBJECT: return convert_object(from, to, depth + 1);
      case element_type::STRING: {
        const std::string_view text = from.get_string().value_unsafe();
        to = Json(std::string(text));
        return true;
      }
      case element_type::INT64: {
        const std::int64_t value = from.get_int64().value_unsafe();
        // The strict reader keeps a non-negative integer unsigned.
        if (value < 0)
          to = Json(static_cast<Json::number_integer_t>(value));
        else
          to = Json(static_cast<Json::number_unsigned_t>(value));
        if (value == 0) zero_seen_ = true;
        return true;
      }
      case element_type::UINT64: to = Json(static_cast<Json::number_unsigned_t>(from.get_uint64().value_unsafe())); return true;
      case element_type::DOUBLE: to = Json(static_cast<Json::number_float_t>(from.get_double().value_unsafe())); return true;
      case element_type::BOOL: to = Json(from.get_bool().value_unsafe()); return true;
      case element_type::NULL_VALUE: to = Json(nullptr); return true;
    }
    return false;
  }

  // "-0" is a signed integer to the strict reader and an unsigned one here.
  bool zero_seen() const { return zero_seen_; }

 private:
  bool convert_array(const element& from, Json& to, std::size_t depth) {
    if (depth > kJsonDepthLimit) return false;
    const simdjson::dom::array items = from.get_array().value_unsafe();
    to = Json::array();
    auto& out = to.get_ref<Json::array_t&>();
    out.reserve(items.size());
    for (const element item : items) {
      out.emplace_back();
      if (!convert(item, out.back(), depth)) return false;
    }
    return true;
  }

  bool convert_object(const element& from, Json& to, std::size_t depth) {
    if (depth > kJsonDepthLimit) return false;
    const simdjson::dom::object members = from.get_object().value_unsafe();
    to = Json::object();
    auto& out = to.get_ref<Json::object_t&>();
    const std::size_t count = members.size();
    out.reserve(count);
    std::unordered_set<std::string_view> keys;
    if (count > kFewKeys) keys.reserve(count);
    for (const auto member : members) {
      const std::string_view key = member.key;
      if (count > kFewKeys) {
        if (!keys.insert(key).second) return false;
      } else {
        for (const auto& [seen, value] : out)
          if (seen == key) return false;
      }
      // Appended to the underlying list: the key is known to be new.
      out.Container::emplace_back(std::string(key), Json());
      if (!convert(member.value, out.back().second, depth)) return false;
    }
    return true;
  }

  bool zero_seen_ = false;
};

std::optional<Json> convert_document(simdjson::dom::parser& parser, std::string_view text) {
  element root;
  if (parser.parse(text.data(), text.size(), true).get(root) != simdjson::SUCCESS) return std::nullopt;
  Converter converter;
  Json value;
  if (!converter.convert(root, value, 0)) return std::nullopt;
  if (converter.zero_seen() && text.find("-0") != std::string_view::npos) return std::nullopt;
  return value;
}

}  // namespace

std::optional<Json> read_json_fast(std::string_view text) {
  // The strict reader skips a byte-order mark; simdjson refuses one.
  if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  try {
    if (text.size() <= kKeptParserCapacity) {
      thread_local simdjson::dom::parser kept(kKeptParserCapacity);
      return convert_document(kept, text);
    }
    simdjson::dom::parser own;
    return convert_document(own, text);
  } catch (const std::exception&) {
    // Out of memory, say: the strict reader answers for itself.
    return std::nullopt;
  }
}

StrictJson parse_json_fast(std::string_view text) {
  if (auto value = read_json_fast(text)) {
    StrictJson read;
    read.value = std::move(value);
    return read;
  }
  return parse_json_strict(text);
}

}  // namespace qb
