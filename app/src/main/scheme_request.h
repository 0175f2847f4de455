#pragma once
// One request of a custom URI scheme as plain data, read on the main thread
// and handed to the code that builds its answer off it.
#include <string>

namespace qb {

struct SchemeRequest {
  std::string uri;   // the whole address as WebKit gives it
  std::string path;  // its path, raw: percent escapes are kept
};

}  // namespace qb
