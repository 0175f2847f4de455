#pragma once
// The template gallery folder: found once by the start-up and never changed,
// so every reader sees the same folder for the whole run.
#include <filesystem>

namespace qb {

// Sets the folder; a second call is ignored. An empty path means the start-up
// found no place for the gallery.
void set_gallery_dir(std::filesystem::path dir);

// The folder set at start-up; null before it is set.
const std::filesystem::path* gallery_dir();

}  // namespace qb
