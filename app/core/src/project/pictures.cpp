#include "project/pictures.h"

#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "files/text_file.h"
#include "project/builtin_pictures_data.h"

namespace qb {
namespace {

struct PictureCache {
  std::mutex lock;
  // Each picture in its own allocation, so the bytes handed out never move
  // when the map grows.
  std::map<std::string, std::unique_ptr<const std::string>, std::less<>> pictures;
};

PictureCache& cache() {
  static PictureCache* instance = new PictureCache;  // lives for the whole run
  return *instance;
}

std::span<const unsigned char> as_span(const std::string& bytes) {
  return {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
}

}  // namespace

bool is_gallery_picture_name(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  for (char c : name.substr(0, dot))
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  const std::string_view ending = name.substr(dot + 1);
  return ending == "jpg" || ending == "png" || ending == "webp";
}

std::optional<std::span<const unsigned char>> picture_bytes(std::string_view name, const std::filesystem::path& gallery) {
  for (const BuiltinPicture& picture : BUILTIN_PICTURES)
    if (picture.name == name) return picture.bytes;
  // The name becomes part of a path below, so only the strict gallery form
  // (no separators, no dot folders) ever reaches the disk.
  if (!is_gallery_picture_name(name)) return std::nullopt;

  PictureCache& store = cache();
  // Held while a missing picture is read, so two first requests for one
  // picture read it once.
  std::lock_guard hold(store.lock);
  if (auto it = store.pictures.find(name); it != store.pictures.end()) return as_span(*it->second);
  if (gallery.empty()) return std::nullopt;
  auto bytes = read_file_bytes(gallery / "pictures" / std::string(name), std::numeric_limits<std::uint64_t>::max());
  if (!bytes) return std::nullopt;  // nothing cached: a later call tries again
  auto& kept = store.pictures[std::string(name)];
  kept = std::make_unique<const std::string>(std::move(bytes).value());
  return as_span(*kept);
}

}  // namespace qb
