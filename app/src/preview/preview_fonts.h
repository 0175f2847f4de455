#pragma once
// The fonts a previewed page can use under the names of families a learner's
// computer may lack: the compiled-in WOFF2 files (`PREVIEW_FONTS`), and the
// style block of font faces injected into every page (`FONT_FACES`).
#include <span>
#include <string_view>

namespace qb {

// Every preview address starts with this; the page builds the same base.
inline constexpr std::string_view kPreviewOrigin = "preview://localhost";

struct PreviewFont {
  std::string_view name;   // served as __fonts/NAME
  std::string_view bytes;  // WOFF2, compiled in
};

struct FontFace {
  std::string_view family;
  std::string_view weight;  // a weight or a "low high" range
  std::string_view file;    // a PREVIEW_FONTS name
};

std::span<const PreviewFont> preview_fonts();
// Exact, case-sensitive name; null when there is no such font.
const PreviewFont* find_preview_font(std::string_view name);

std::span<const FontFace> font_face_rows();
// "<style data-qb-fonts>" + one @font-face rule per row + "</style>".
std::string_view font_faces();

}  // namespace qb
