/*
 * Checks which raw paths the gallery answers from a temp folder and which get the empty 404. Files
 * are written first, then a table of paths runs through answer_gallery, with body_of reading each
 * body back. Several refused names do exist on disk, so their 404 comes from the name rules and
 * not from a failed lookup.
 */
#include <gtest/gtest.h>

#include "gallery_answer.h"
#include "preview/support/preview_support.h"
#include "support/temp_folder.h"

namespace qb {
namespace {

using testing::body_of;

TEST(GalleryScheme, ServesTheStrictNamesOfItsTwoFolders) {
  testing::TempFolder gallery;
  gallery.write("thumbs/space-club.jpg", "jpeg bytes");
  gallery.write("previews/a.png", "png bytes");
  gallery.write("previews/b.webp", "webp bytes");
  // From here on the files must stay unserved: a capital letter, another extension, a deeper
  // folder, a folder that is not one of the two, and a name asked for in encoded form.
  gallery.write("thumbs/Space.jpg", "x");
  gallery.write("thumbs/a.gif", "x");
  gallery.write("thumbs/sub/a.png", "x");
  gallery.write("pictures/a.png", "x");
  gallery.write("thumbs/a-b.png", "x");
  struct Case {
    const char* raw;
    const char* type;  // null: the empty 404
    const char* body;
  };
  const Case cases[] = {
      {"/thumbs/space-club.jpg", "image/jpeg", "jpeg bytes"},
      {"/previews/a.png", "image/png", "png bytes"},
      {"/previews/b.webp", "image/webp", "webp bytes"},
      {"/thumbs/Space.jpg", nullptr, ""},
      {"/thumbs/a.gif", nullptr, ""},
      {"/thumbs/sub/a.png", nullptr, ""},
      {"/thumbs/", nullptr, ""},
      {"/pictures/a.png", nullptr, ""},
      {"/previews/missing.webp", nullptr, ""},
      {"/thumbs/a%2Db.png", nullptr, ""},  // never decoded
      {"thumbs/space-club.jpg", nullptr, ""},
      {"/Thumbs/space-club.jpg", nullptr, ""},
      {"/thumbs/../thumbs/space-club.jpg", nullptr, ""},
      {"", nullptr, ""},
  };
  for (const auto& c : cases) {
    // Not const, because body_of closes the descriptor of a streamed body and marks it as used.
    SchemeAnswer answer = answer_gallery(c.raw, gallery.path());
    EXPECT_EQ(body_of(answer), c.body) << c.raw;
    if (c.type) {
      EXPECT_EQ(answer.status, 200) << c.raw;
      EXPECT_EQ(answer.headers, (std::vector<std::pair<std::string, std::string>>{
                                    {"Content-Type", c.type}, {"Cache-Control", "max-age=31536000"}}))
          << c.raw;
    } else {
      // A refusal carries no headers at all, unlike the preview scheme's empty 404, which has
      // Cache-Control.
      EXPECT_EQ(answer.status, 404) << c.raw;
      EXPECT_TRUE(answer.headers.empty()) << c.raw;
    }
  }
  // Without a gallery folder everything is the empty 404.
  SchemeAnswer none = answer_gallery("/thumbs/space-club.jpg", {});
  EXPECT_EQ(none.status, 404);
}

}  // namespace
}  // namespace qb
