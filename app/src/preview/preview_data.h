#pragma once
// The bytes the build compiles into the preview: the fonts in the order of
// the font table, and the page helper script.
#include <cstddef>

namespace qb {

struct EmbeddedFile {
  const char* name;
  const unsigned char* start;
  const unsigned char* end;  // one past the last byte
};

extern const EmbeddedFile kPreviewFontFiles[];
extern const std::size_t kPreviewFontFileCount;
extern const EmbeddedFile kPageHelperFile;

}  // namespace qb
