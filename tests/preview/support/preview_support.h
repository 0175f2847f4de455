#pragma once
// Reading an answer of the preview or gallery scheme back as plain values.
#include <unistd.h>

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "scheme_answer.h"

namespace qb::testing {

inline constexpr const char* kNonce = "0123456789abcdef0123456789abcdef";

// The body's bytes; a streamed file is read to its end and closed.
inline std::string body_of(SchemeAnswer& answer) {
  if (auto* owned = std::get_if<std::string>(&answer.body)) return *owned;
  if (auto* view = std::get_if<std::string_view>(&answer.body)) return std::string(*view);
  FileBody& file = std::get<FileBody>(answer.body);
  std::string out;
  char chunk[65536];
  ssize_t n;
  while ((n = ::read(file.fd, chunk, sizeof chunk)) > 0) out.append(chunk, static_cast<std::size_t>(n));
  ::close(file.fd);
  file.fd = -1;
  return out;
}

inline std::string header_of(const SchemeAnswer& answer, std::string_view name) {
  for (const auto& [key, value] : answer.headers)
    if (key == name) return value;
  return "";
}

inline std::vector<std::string> header_names(const SchemeAnswer& answer) {
  std::vector<std::string> names;
  for (const auto& header : answer.headers) names.push_back(header.first);
  return names;
}

}  // namespace qb::testing
