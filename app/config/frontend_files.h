#pragma once
// The page's files as the build embedded them, sorted by key byte for byte,
// and the sorted script hashes of the page policy. Made at build time by
// embed-frontend; nothing of the page is read from disk at run time.
#include <cstddef>

namespace qb {

struct FrontendFile {
  const char* key;  // "/" + the path inside the page's folder
  const unsigned char* bytes;
  std::size_t size;
};

extern const FrontendFile kFrontendFiles[];
extern const std::size_t kFrontendFileCount;

// "'sha256-…'" of every ".js" file, ascending.
extern const char* const kScriptHashes[];
extern const std::size_t kScriptHashCount;

}  // namespace qb
