#pragma once
// The template gallery folder (`GALLERY_DIR`): set once by setup, before
// anything reads it; an empty path when no place was found.
#include <filesystem>

namespace qb {

// A second call leaves the first value.
void set_gallery_dir(std::filesystem::path folder);
const std::filesystem::path& gallery_dir();

// `gallery` beside the running program, else `../share/quillbay/gallery`
// relative to it; empty (with a line on standard error) when the program's
// own path cannot be found.
std::filesystem::path find_gallery_dir();

}  // namespace qb
