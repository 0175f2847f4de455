#pragma once
// Whether two JSON values are the same as a reader built them: nlohmann's ==
// calls 1 and 1.0, or 0.0 and -0.0, equal, and ignores which kind of
// integer holds a value; here the member order counts too.
#include <cmath>

#include <nlohmann/json.hpp>

namespace qb::testing {

inline bool same_json(const nlohmann::ordered_json& a, const nlohmann::ordered_json& b) {
  if (a.type() != b.type() || a.size() != b.size()) return false;
  if (a.is_object()) {
    for (auto x = a.items().begin(), y = b.items().begin(); x != a.items().end(); ++x, ++y)
      if (x.key() != y.key() || !same_json(x.value(), y.value())) return false;
    return true;
  }
  if (a.is_array()) {
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!same_json(a[i], b[i])) return false;
    return true;
  }
  if (a.is_number_float()) return std::signbit(a.get<double>()) == std::signbit(b.get<double>()) && a == b;
  return a == b;
}

}  // namespace qb::testing
