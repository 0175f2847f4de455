#include "webp_out.h"

#include <webp/encode.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace gallery {

cairo_surface_t* scaled(cairo_surface_t* source, int width, int height) {
  const int from_w = cairo_image_surface_get_width(source);
  const int from_h = cairo_image_surface_get_height(source);
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(out);
  // White first, so a page that paints no background comes out as the
  // browser shows it rather than as black.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_scale(cr, static_cast<double>(width) / from_w, static_cast<double>(height) / from_h);
  cairo_set_source_surface(cr, source, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(out);
  return out;
}

std::string write_webp(cairo_surface_t* image, const std::string& path) {
  cairo_surface_flush(image);
  // Cairo's ARGB32 lies in memory as B, G, R, A on a little-endian machine,
  // which is the order WebPEncodeBGRA reads.
  uint8_t* bytes = nullptr;
  const size_t size = WebPEncodeBGRA(cairo_image_surface_get_data(image), cairo_image_surface_get_width(image),
                                     cairo_image_surface_get_height(image), cairo_image_surface_get_stride(image), 80,
                                     &bytes);
  if (size == 0) return path + ": the WebP encoder failed";
  // Written beside the target and renamed over it, so a stopped run never
  // leaves half a picture that the build would take for a whole one.
  const std::string temporary = path + ".tmp";
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    file.flush();
    if (!file) {
      WebPFree(bytes);
      return temporary + ": cannot be written";
    }
  }
  WebPFree(bytes);
  std::filesystem::rename(temporary, path, error);
  if (error) return path + ": " + error.message();
  return {};
}

}  // namespace gallery
