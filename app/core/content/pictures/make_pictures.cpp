// Draws the seven pictures built into the program and writes them as JPEG
// files beside this file, together with the C++ source that compiles their
// bytes in. Run by hand when a picture changes:
//   g++ -O2 -std=c++20 make_pictures.cpp -ljpeg -o /tmp/make_pictures
//   /tmp/make_pictures app/core/content/pictures app/core/src/project/builtin_pictures_data.cpp
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

// jpeglib needs size_t and FILE declared before it.
#include <jpeglib.h>

namespace {

struct Rgb {
  double r, g, b;
};

constexpr int kWidth = 160;
constexpr int kHeight = 120;

Rgb mix(Rgb a, Rgb b, double t) {
  t = std::fmin(1.0, std::fmax(0.0, t));
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

double dist(double x, double y, double cx, double cy) { return std::hypot(x - cx, y - cy); }

// A smooth edge one pixel wide, so the pictures have no jagged outlines: 1
// where d is under radius, 0 beyond it. With radius 0, d is how far a point
// lies outside an edge, so "below the line y = 84" is inside(84 - y, 0).
double inside(double d, double radius) { return std::fmin(1.0, std::fmax(0.0, radius - d + 0.5)); }

double star_noise(int x, int y) {
  unsigned h = static_cast<unsigned>(x) * 374761393u + static_cast<unsigned>(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<double>((h ^ (h >> 16)) & 0xffff) / 65535.0;
}

using Painter = std::function<Rgb(double x, double y)>;

struct Picture {
  const char* name;
  Painter paint;
};

const Rgb kSkyTop{70, 130, 200}, kSkyLow{180, 215, 245}, kGrass{70, 150, 60}, kNight{10, 14, 40};

std::vector<Picture> pictures() {
  return {
      {"my-picture.jpg",
       [](double x, double y) {
         Rgb c = mix(kSkyTop, kSkyLow, y / kHeight);
         c = mix(c, Rgb{250, 230, 120}, inside(dist(x, y, 120, 30), 14));
         const double hill = 80 + 12 * std::sin(x / 25.0);
         return mix(c, kGrass, inside(hill - y, 0));
       }},
      {"stars.jpg",
       [](double x, double y) {
         Rgb c = mix(kNight, Rgb{40, 30, 90}, y / kHeight);
         const double n = star_noise(static_cast<int>(x), static_cast<int>(y));
         return n > 0.985 ? mix(c, Rgb{255, 255, 240}, (n - 0.985) / 0.015 + 0.4) : c;
       }},
      {"saturn.jpg",
       [](double x, double y) {
         Rgb c{5, 5, 15};
         const double ring = std::hypot((x - 80) / 2.2, (y - 60) / 0.7);
         const bool behind = y < 60;
         if (behind) c = mix(c, Rgb{200, 180, 140}, inside(std::fabs(ring - 26), 4));
         c = mix(c, mix(Rgb{230, 200, 140}, Rgb{180, 140, 90}, y / kHeight), inside(dist(x, y, 80, 60), 28));
         if (!behind) c = mix(c, Rgb{200, 180, 140}, inside(std::fabs(ring - 26), 4));
         return c;
       }},
      {"mars.jpg",
       [](double x, double y) {
         Rgb c{5, 5, 12};
         const Rgb planet = mix(Rgb{220, 110, 60}, Rgb{140, 50, 30}, (x + y) / (kWidth + kHeight));
         return mix(c, planet, inside(dist(x, y, 80, 60), 42));
       }},
      {"tree.jpg",
       [](double x, double y) {
         Rgb c = mix(kSkyTop, kSkyLow, y / kHeight);
         c = mix(c, kGrass, inside(100 - y, 0));
         c = mix(c, Rgb{110, 70, 40}, inside(std::fabs(x - 80) - 7, 0) * inside(55 - y, 0) * inside(y - 104, 0));
         return mix(c, Rgb{40, 120, 50}, inside(dist(x, y, 80, 45), 32));
       }},
      {"sun.jpg",
       [](double x, double y) {
         Rgb c = mix(Rgb{250, 160, 60}, Rgb{255, 230, 170}, y / kHeight);
         const double d = dist(x, y, 80, 60);
         c = mix(c, Rgb{255, 250, 200}, 0.6 * inside(d, 48) * (1 - d / 48));
         return mix(c, Rgb{255, 220, 50}, inside(d, 30));
       }},
      {"boat.jpg",
       [](double x, double y) {
         Rgb c = mix(kSkyTop, kSkyLow, y / kHeight);
         c = mix(c, Rgb{30, 90, 150}, inside(84 - y, 0));
         // The hull narrows towards the keel; the sail widens from the top of the mast.
         const double hull = inside(72 - y, 0) * inside(y - 86, 0) * inside(std::fabs(x - 80) - 30 + (y - 72) * 0.6, 0);
         c = mix(c, Rgb{120, 60, 30}, hull);
         const double mast = inside(std::fabs(x - 80.5) - 1.5, 0) * inside(16 - y, 0) * inside(y - 73, 0);
         c = mix(c, Rgb{90, 50, 25}, mast);
         const double sail =
             inside(82 - x, 0) * inside(20 - y, 0) * inside(y - 70, 0) * inside((x - 82) - (y - 20) * 0.7, 0);
         return mix(c, Rgb{250, 250, 245}, sail);
       }},
  };
}

std::vector<unsigned char> encode(const Painter& paint) {
  std::vector<unsigned char> rgb(kWidth * kHeight * 3);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const Rgb c = paint(x + 0.5, y + 0.5);
      unsigned char* p = &rgb[(y * kWidth + x) * 3];
      p[0] = static_cast<unsigned char>(std::lround(std::fmin(255, std::fmax(0, c.r))));
      p[1] = static_cast<unsigned char>(std::lround(std::fmin(255, std::fmax(0, c.g))));
      p[2] = static_cast<unsigned char>(std::lround(std::fmin(255, std::fmax(0, c.b))));
    }
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = kWidth;
  cinfo.image_height = kHeight;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 85, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = &rgb[cinfo.next_scanline * kWidth * 3];
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<unsigned char> bytes(out, out + size);
  std::free(out);
  return bytes;
}

std::string ident(const char* name) {
  std::string out = "k";
  bool upper = true;
  for (const char* p = name; *p && *p != '.'; ++p) {
    if (*p == '-') {
      upper = true;
      continue;
    }
    out += upper ? static_cast<char>(*p - 'a' + 'A') : *p;
    upper = false;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_pictures PICTURE_FOLDER DATA_SOURCE\n");
    return 2;
  }
  FILE* source = std::fopen(argv[2], "w");
  if (!source) return 1;
  std::fprintf(source,
               "// Generated by app/core/content/pictures/make_pictures.cpp from the pictures it draws;\n"
               "// the JPEG files beside that program hold the same bytes. Do not edit.\n"
               "#include \"project/builtin_pictures_data.h\"\n\nnamespace qb {\nnamespace {\n\n");
  std::string table;
  for (const Picture& picture : pictures()) {
    const std::vector<unsigned char> bytes = encode(picture.paint);
    const std::string path = std::string(argv[1]) + "/" + picture.name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) return 1;
    std::fclose(file);
    const std::string id = ident(picture.name);
    std::fprintf(source, "constexpr unsigned char %s[%zu] = {", id.c_str(), bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i)
      std::fprintf(source, "%s0x%02x,", i % 16 == 0 ? "\n    " : "", bytes[i]);
    std::fprintf(source, "\n};\n\n");
    table += "    {\"" + std::string(picture.name) + "\", {" + id + ", sizeof " + id + "}},\n";
  }
  std::fprintf(
      source,
      "}  // namespace\n\nconst std::array<BuiltinPicture, 7> BUILTIN_PICTURES = {{\n%s}};\n\n}  // namespace qb\n",
      table.c_str());
  return std::fclose(source) == 0 ? 0 : 1;
}
