// Decodes each built-in picture and looks at a few of its pixels for what the
// picture shows (the boat's hull, the tree's trunk under its leaves, sky above
// the sea), so a picture drawn upside down or without its subject fails the
// build instead of reaching a lesson whose alt text describes it.
//
//   builtin-picture-check PICTURE-FOLDER
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// jpeglib needs size_t and FILE declared before it.
#include <jpeglib.h>

namespace {

struct Rgb {
  int r, g, b;
};

// One pixel and the colour it must be near.
struct Probe {
  const char* picture;
  int x, y;
  Rgb colour;
  const char* shows;
};

// The pictures are 160 by 120. Each probe sits well inside its shape, so the
// JPEG's blur at the edges stays far below the tolerance.
constexpr Probe kProbes[] = {
    {"my-picture.jpg", 40, 8, {79, 136, 204}, "blue sky at the top"},
    {"my-picture.jpg", 120, 30, {250, 230, 120}, "the yellow sun"},
    {"my-picture.jpg", 40, 112, {70, 150, 60}, "green hills at the bottom"},
    {"stars.jpg", 80, 2, {11, 14, 41}, "a night sky"},
    {"saturn.jpg", 80, 50, {209, 178, 119}, "the planet in the middle"},
    {"saturn.jpg", 137, 61, {200, 180, 140}, "its ring"},
    {"saturn.jpg", 6, 6, {5, 5, 15}, "dark space around it"},
    {"mars.jpg", 80, 60, {180, 80, 45}, "the red planet in the middle"},
    {"mars.jpg", 6, 6, {5, 5, 12}, "dark space around it"},
    {"tree.jpg", 20, 20, {83, 143, 208}, "blue sky at the top"},
    {"tree.jpg", 80, 40, {40, 120, 50}, "green leaves"},
    {"tree.jpg", 80, 90, {110, 70, 40}, "a brown trunk under the leaves"},
    {"tree.jpg", 20, 112, {70, 150, 60}, "green grass at the bottom"},
    {"sun.jpg", 80, 60, {255, 220, 50}, "the yellow sun in the middle"},
    {"sun.jpg", 6, 6, {250, 163, 64}, "an orange sky around it"},
    {"boat.jpg", 20, 20, {83, 143, 208}, "blue sky at the top"},
    {"boat.jpg", 20, 110, {30, 90, 150}, "dark sea under the sky"},
    {"boat.jpg", 80, 79, {120, 60, 30}, "a brown hull on the sea"},
    {"boat.jpg", 92, 55, {250, 250, 245}, "a white sail over the hull"},
};

constexpr int kTolerance = 28;

struct Decoded {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
};

struct ErrorManager {
  jpeg_error_mgr base;
  bool failed = false;
};

bool decode(const std::vector<unsigned char>& bytes, Decoded& out) {
  jpeg_decompress_struct cinfo;
  ErrorManager errors;
  cinfo.err = jpeg_std_error(&errors.base);
  // A broken file must be reported, not end the program inside the library.
  errors.base.error_exit = [](j_common_ptr info) {
    reinterpret_cast<ErrorManager*>(info->err)->failed = true;
    throw 0;
  };
  jpeg_create_decompress(&cinfo);
  try {
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    out.width = static_cast<int>(cinfo.output_width);
    out.height = static_cast<int>(cinfo.output_height);
    out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = &out.rgb[static_cast<std::size_t>(cinfo.output_scanline) * out.width * 3];
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
  } catch (int) {
  }
  jpeg_destroy_decompress(&cinfo);
  return !errors.failed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: builtin-picture-check PICTURE-FOLDER\n");
    return 2;
  }
  int failures = 0;
  std::string last;
  Decoded picture;
  bool readable = false;
  for (const Probe& probe : kProbes) {
    const std::filesystem::path path = std::filesystem::path(argv[1]) / probe.picture;
    if (last != probe.picture) {
      last = probe.picture;
      std::ifstream in(path, std::ios::binary);
      const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      readable = in.is_open() && decode(bytes, picture) && picture.width == 160 && picture.height == 120;
      if (!readable) {
        std::fprintf(stderr, "%s: does not decode as a 160 by 120 JPEG picture\n", path.c_str());
        failures++;
      }
    }
    if (!readable) continue;
    const unsigned char* p = &picture.rgb[(static_cast<std::size_t>(probe.y) * picture.width + probe.x) * 3];
    const Rgb seen{p[0], p[1], p[2]};
    if (std::abs(seen.r - probe.colour.r) > kTolerance || std::abs(seen.g - probe.colour.g) > kTolerance ||
        std::abs(seen.b - probe.colour.b) > kTolerance) {
      std::fprintf(stderr, "%s: should show %s, but the pixel at %d,%d is rgb(%d, %d, %d), not near rgb(%d, %d, %d)\n",
                   path.c_str(), probe.shows, probe.x, probe.y, seen.r, seen.g, seen.b, probe.colour.r,
                   probe.colour.g, probe.colour.b);
      failures++;
    }
  }
  return failures ? 1 : 0;
}
