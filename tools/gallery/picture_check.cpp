// Decodes every picture of a laid-out gallery folder (pictures, thumbs and
// previews), so a file that only looks like a WebP picture from its header
// fails the build rather than showing as a broken image in the gallery.
//
//   gallery-picture-check GALLERY-FOLDER
#include <webp/decode.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gallery-picture-check GALLERY-FOLDER\n");
    return 2;
  }
  namespace fs = std::filesystem;
  int failures = 0;
  for (const char* folder : {"pictures", "thumbs", "previews"}) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(fs::path(argv[1]) / folder, error)) {
      std::ifstream in(entry.path(), std::ios::binary);
      const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      int width = 0, height = 0;
      uint8_t* pixels = WebPDecodeRGBA(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &width, &height);
      if (!pixels) {
        std::fprintf(stderr, "%s: does not decode as a WebP picture\n", entry.path().c_str());
        failures++;
      }
      WebPFree(pixels);
    }
    if (error) {
      std::fprintf(stderr, "%s/%s: %s\n", argv[1], folder, error.message().c_str());
      failures++;
    }
  }
  return failures ? 1 : 0;
}
