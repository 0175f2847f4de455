#pragma once
// One answer of a custom URI scheme as plain data, built off the main thread
// without GTK; the shell alone turns it into a WebKit response.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace qb {

// An opened regular file streamed as the body, so a large video is never
// copied into memory.
struct FileBody {
  int fd = -1;
  std::uint64_t length = 0;
};

struct SchemeAnswer {
  int status = 200;
  // In the order they are sent. A "Content-Type" header is also handed to
  // WebKit as the response's type, the only place it honours a charset.
  std::vector<std::pair<std::string, std::string>> headers;
  // Owned bytes, bytes that live for the whole run (embedded files), or a file.
  std::variant<std::string, std::string_view, FileBody> body;
};

}  // namespace qb
