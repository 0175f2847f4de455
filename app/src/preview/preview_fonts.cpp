/*
 * Holds the table that maps font families to compiled-in files, and makes from it the style block
 * that pages receive. The block's addresses lead back to the preview scheme, where
 * find_preview_font looks up the requested file by name. Both the list of files and the block are
 * built on first use and then kept unchanged, so the views and pointers handed out stay valid for
 * the rest of the run.
 */
#include "preview_fonts.h"

#include <array>
#include <string>
#include <vector>

#include "preview_data.h"

namespace qb {
namespace {

// Each family is named as a local font first, so a machine that has it uses
// its own; any other machine gets the file beside it.
constexpr std::array<FontFace, 46> kFontFaces = {{
    {"Avenir Next", "200 900", "nunito-sans.woff2"},
    {"Avenir", "200 900", "nunito-sans.woff2"},
    {"Avenir Next Condensed", "200 900", "nunito-sans-condensed.woff2"},
    {"Gill Sans", "400 700", "cabin.woff2"},
    {"Seravek", "400 700", "cabin.woff2"},
    {"Helvetica Neue", "400 700", "arimo.woff2"},
    {"Georgia", "400 700", "gelasio.woff2"},
    {"Menlo", "400 700", "noto-sans-mono.woff2"},
    {"Monaco", "400 700", "noto-sans-mono.woff2"},
    {"Futura", "100 500", "jost-medium.woff2"},
    {"Futura", "600 900", "jost-bold.woff2"},
    {"Rockwell", "100 500", "qb-slab-regular.woff2"},
    {"Rockwell", "600 900", "qb-slab-bold.woff2"},
    {"DIN Condensed", "100 900", "qb-tall-condensed-bold.woff2"},
    {"DIN Alternate", "100 900", "barlow-medium.woff2"},
    {"Superclarendon", "100 500", "besley-650.woff2"},
    {"Superclarendon", "600 900", "besley-900.woff2"},
    {"Didot", "400 800", "bodoni-moda-display.woff2"},
    {"Bodoni 72", "400 800", "bodoni-moda-text.woff2"},
    {"Chalkboard SE", "100 500", "comic-relief-regular.woff2"},
    {"Comic Sans MS", "100 500", "comic-relief-regular.woff2"},
    {"Chalkboard SE", "600 900", "comic-relief-bold.woff2"},
    {"Comic Sans MS", "600 900", "comic-relief-bold.woff2"},
    {"Baskerville", "400 700", "baskervville.woff2"},
    {"Marker Felt", "400", "qb-felt-hand.woff2"},
    {"Hoefler Text", "400", "sorts-mill-goudy.woff2"},
    {"Impact", "100 900", "anton.woff2"},
    {"Phosphate", "100 900", "bungee-inline.woff2"},
    {"Charter", "100 500", "qb-plain-serif-regular.woff2"},
    {"Charter", "600 900", "qb-plain-serif-bold.woff2"},
    {"Noteworthy", "400", "qb-note-hand.woff2"},
    {"Verdana", "100 500", "qb-caption-sans-regular.woff2"},
    {"Verdana", "600 900", "qb-caption-sans-bold.woff2"},
    {"Arial Rounded MT Bold", "100 900", "nunito-extrabold.woff2"},
    {"Trebuchet MS", "100 500", "fira-sans-regular.woff2"},
    {"Trebuchet MS", "600 900", "fira-sans-bold.woff2"},
    {"Copperplate", "100 500", "cinzel-600.woff2"},
    {"Copperplate", "600 900", "cinzel-800.woff2"},
    {"Luminari", "100 900", "qb-medieval.woff2"},
    {"Apple Chancery", "100 900", "qb-chancery.woff2"},
    {"Big Caslon", "100 900", "libre-caslon-display.woff2"},
    {"Arial Black", "100 900", "archivo-black.woff2"},
    {"Chalkduster", "100 900", "qb-chalk.woff2"},
    {"Optima", "400", "belleza.woff2"},
    {"Iowan Old Style", "400 700", "source-serif-4.woff2"},
    {"American Typewriter", "400 700", "kameron.woff2"},
}};

const std::vector<PreviewFont>& font_table() {
  static const std::vector<PreviewFont> table = [] {
    std::vector<PreviewFont> fonts;
    fonts.reserve(kPreviewFontFileCount);
    for (std::size_t i = 0; i < kPreviewFontFileCount; ++i) {
      const EmbeddedFile& file = kPreviewFontFiles[i];
      // Only views are stored and the font bytes are not copied. `end` is one past the last byte,
      // so the difference is the exact length.
      fonts.push_back({file.name, std::string_view(reinterpret_cast<const char*>(file.start),
                                                   static_cast<std::size_t>(file.end - file.start))});
    }
    return fonts;
  }();
  return table;
}

}  // namespace

std::span<const PreviewFont> preview_fonts() { return font_table(); }

// Walks the list from the front, so if two files shared a name the first would be found.
const PreviewFont* find_preview_font(std::string_view name) {
  for (const PreviewFont& font : font_table())
    if (font.name == name) return &font;
  return nullptr;
}

std::span<const FontFace> font_face_rows() { return kFontFaces; }

std::string_view font_faces() {
  static const std::string block = [] {
    std::string text = "<style data-qb-fonts>";
    for (const FontFace& face : kFontFaces) {
      text += "@font-face{font-family:\"";
      text += face.family;
      text += "\";font-weight:";
      // Written without quotes, since two numbers are a weight range in CSS. That lets two rows
      // share a family: Futura at weight 700 falls in "600 900" and takes jost-bold.woff2, at 400
      // it takes jost-medium.woff2.
      text += face.weight;
      // The browser tries the sources in order, so local() has to stand before url(), or the file
      // would be loaded even where the family is installed.
      text += ";font-style:normal;src:local(\"";
      text += face.family;
      text += "\"),url(";
      text += kPreviewOrigin;
      text += "/__fonts/";
      // The file name must equal a compiled-in font's name letter for letter, or the request for
      // it ends in a 404.
      text += face.file;
      text += ") format(\"woff2\")}";
    }
    text += "</style>";
    return text;
  }();
  return block;
}

}  // namespace qb
