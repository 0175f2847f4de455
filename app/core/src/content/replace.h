#pragma once
// Plain text replacement as the content texts use it.
#include <string>
#include <string_view>

namespace qb {

// Every non-overlapping occurrence, left to right; inserted text is not
// scanned again.
inline std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  for (std::size_t hit; (hit = text.find(from, at)) != std::string_view::npos; at = hit + from.size()) {
    out.append(text.substr(at, hit - at));
    out.append(to);
  }
  out.append(text.substr(at));
  return out;
}

}  // namespace qb
