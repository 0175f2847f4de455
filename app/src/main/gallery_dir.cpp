#include "gallery_dir.h"

#include <cstdio>

namespace qb {

std::filesystem::path find_gallery_dir() {
  std::error_code error;
  const auto program = std::filesystem::canonical("/proc/self/exe", error);
  if (error) {
    std::fprintf(stderr, "Quillbay: no place for the template gallery: %s\n", error.message().c_str());
    return {};
  }
  const auto folder = program.parent_path();
  if (folder.empty()) return {};
  const auto beside = folder / "gallery";
  if (std::filesystem::is_directory(beside, error)) return beside;
  const auto installed = folder / ".." / "share" / "quillbay" / "gallery";
  if (std::filesystem::is_directory(installed, error)) return installed.lexically_normal();
  return beside;
}

}  // namespace qb
