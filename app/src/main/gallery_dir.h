#pragma once
// Where the template gallery (`GALLERY_DIR`) lies; start-up keeps it in the
// application state.
#include <filesystem>

namespace qb {

// `gallery` beside the running program, else `../share/quillbay/gallery`
// relative to it; empty (with a line on standard error) when the program's
// own path cannot be found.
std::filesystem::path find_gallery_dir();

}  // namespace qb
