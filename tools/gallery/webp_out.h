#pragma once
// Turning a snapshot of the web view into the gallery's WebP pictures.
#include <cairo.h>

#include <string>

namespace gallery {

// A new image of the given size holding the source scaled to fill it.
cairo_surface_t* scaled(cairo_surface_t* source, int width, int height);

// Encodes the image at quality 80 and writes it whole to path. Answers an
// empty text, or what went wrong.
std::string write_webp(cairo_surface_t* image, const std::string& path);

}  // namespace gallery
