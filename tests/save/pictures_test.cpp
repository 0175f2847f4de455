/*
 * Checks picture_bytes(), which looks up a picture by name among the built-in ones or in a gallery
 * folder, and the name rule for gallery files. Bytes read from the gallery stay in memory under
 * their name for the life of the process, and later requests get the same memory back. Since the
 * tests share one gallery folder and that cache, a test that expects a fresh read must use a file
 * name no other test has asked for.
 */
#include "save/save_support.h"

#include <thread>

#include "project/builtin_pictures_data.h"
#include "gallery_dir.h"
#include "project/pictures.h"

namespace qb {
namespace {

using namespace qb::testing;

std::string as_text(std::span<const unsigned char> bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Gallery pictures are cached by name for the whole process, so every test
// of this program shares one scratch gallery, the host's as well.
const fs::path& gallery() {
  static TempFolder dir;  // removed when the program ends
  // A function-local static is initialised once even when threads arrive together, so the folder
  // is created a single time.
  static const bool ready = [] {
    fs::create_directory(dir.path() / "pictures");
    return true;
  }();
  (void)ready;
  return dir.path();
}

TEST(BuiltinPictures, AreTheCommittedJpegFiles) {
  const char* names[] = {"my-picture.jpg", "stars.jpg", "saturn.jpg", "mars.jpg", "tree.jpg", "sun.jpg", "boat.jpg"};
  ASSERT_EQ(BUILTIN_PICTURES.size(), std::size(names));
  for (const char* name : names) {
    const auto bytes = picture_bytes(name, {});
    ASSERT_TRUE(bytes) << name;
    const std::string text = as_text(*bytes);
    // A JPEG starts with the bytes FF D8 FF and ends with the marker FF D9, so this catches
    // truncated data before the full comparison with the source file.
    EXPECT_TRUE(text.starts_with("\xFF\xD8\xFF") && text.ends_with("\xFF\xD9")) << name;
    EXPECT_EQ(text, read_bytes(fs::path(QUILLBAY_SOURCE_DIR) / "app/core/content/pictures" / name)) << name;
  }
  // Built-in names are exact and need no gallery.
  EXPECT_FALSE(picture_bytes("Sun.jpg", gallery()));
  EXPECT_FALSE(picture_bytes("sun.JPG", gallery()));
  // Comparing addresses, not contents, shows that both calls give the same stored bytes and that
  // the gallery argument plays no part for a built-in name.
  EXPECT_EQ(picture_bytes("sun.jpg", {})->data(), picture_bytes("sun.jpg", gallery())->data());
}

TEST(GalleryPictureName, Table) {
  const std::pair<const char*, bool> cases[] = {
      {"a-1.png", true},   {"forest-1.webp", true}, {"x.jpg", true},    {"A.png", false},
      {"a_b.png", false},  {".png", false},         {"a.jpeg", false},  {"a.PNG", false},
      {"a.png.jpg", false}, {"../a.png", false},    {"a/b.png", false}, {"a\\b.png", false},
      {"", false},         {"a.", false},           {"a", false},       {"-.webp", true},
  };
  for (const auto& [name, ok] : cases) EXPECT_EQ(is_gallery_picture_name(name), ok) << name;
}

TEST(GalleryPictures, AreReadOnceAndServedFromMemory) {
  const fs::path pictures = gallery() / "pictures";
  // The temporary stream is closed at the end of the statement, so the bytes are on disk before
  // the first request.
  std::ofstream(pictures / "forest-1.webp", std::ios::binary) << "RIFF-forest";
  const auto first = picture_bytes("forest-1.webp", gallery());
  ASSERT_TRUE(first);
  EXPECT_EQ(as_text(*first), "RIFF-forest");
  // With the file gone, the second request can succeed only from memory; the equal addresses then
  // show that it was not copied.
  fs::remove(pictures / "forest-1.webp");
  const auto again = picture_bytes("forest-1.webp", gallery());
  ASSERT_TRUE(again);
  EXPECT_EQ(as_text(*again), "RIFF-forest");
  EXPECT_EQ(again->data(), first->data());
}

TEST(GalleryPictures, NeedAKnownGallery) {
  std::ofstream(gallery() / "pictures" / "nowhere-1.png", std::ios::binary) << "PNG";
  // Without a gallery path the lookup fails, and that failure must not be remembered, because the
  // next line asks for the same name and expects it.
  EXPECT_FALSE(picture_bytes("nowhere-1.png", {}));
  EXPECT_TRUE(picture_bytes("nowhere-1.png", gallery()));
}

TEST(GalleryPictures, AreSavedFromTheHostsGallery) {
  std::ofstream(gallery() / "pictures" / "forest-2.webp", std::ios::binary) << "RIFF-2";
  TempFolder place;
  App app;
  // The save command takes the gallery from the application state, so this has to be set before
  // the call. The `true` in each record marks it as a picture.
  app.state.gallery_dir = gallery();
  const Answer answer = call(app, "save_project",
                             {{"parent", place.path().string()},
                              {"name", "Trees"},
                              {"files", Json::parse(R"([["forest-2.webp", "", true], ["tree.jpg", "", true]])")}});
  ASSERT_TRUE(answer.ok) << dump_json(answer.value);
  EXPECT_EQ(read_bytes(place.path() / "Trees" / "forest-2.webp"), "RIFF-2");
  EXPECT_EQ(read_bytes(place.path() / "Trees" / "tree.jpg"), as_text(*picture_bytes("tree.jpg", {})));
}

TEST(GalleryPictures, AFailedReadIsTriedAgainLater) {
  const fs::path pictures = gallery() / "pictures";
  // Only successful reads may enter the cache. If this miss were stored, the file written next
  // would stay invisible until the program ended.
  EXPECT_FALSE(picture_bytes("late-1.png", gallery()));
  std::ofstream(pictures / "late-1.png", std::ios::binary) << "PNG";
  const auto later = picture_bytes("late-1.png", gallery());
  ASSERT_TRUE(later);
  EXPECT_EQ(as_text(*later), "PNG");
}

// The files named here exist, so a lookup that joined the name to the folder unchecked would find
// them. An absolute name such as "/etc/passwd" would even replace the folder when joined with `/`.
TEST(GalleryPictures, OnlyGalleryNamesReachTheDisk) {
  const fs::path root = gallery();
  std::ofstream(root / "outside.png", std::ios::binary) << "outside";
  std::ofstream(root / "pictures" / "Upper.png", std::ios::binary) << "upper";
  fs::create_directory(root / "pictures" / "sub");
  std::ofstream(root / "pictures" / "sub" / "in.png", std::ios::binary) << "sub";
  for (const char* name : {"../outside.png", "Upper.png", "sub/in.png", "/etc/passwd", ".."})
    EXPECT_FALSE(picture_bytes(name, gallery())) << name;
  // Only regular files are pictures: a FIFO must not block the reader.
  ASSERT_EQ(::mkfifo((root / "pictures" / "pipe.png").c_str(), 0644), 0);
  // "pipe.png" passes the name rule, so the refusal has to come from the file type.
  EXPECT_FALSE(picture_bytes("pipe.png", gallery()));
}

TEST(GalleryPictures, ConcurrentFirstRequestsAgree) {
  std::ofstream(gallery() / "pictures" / "busy.jpg", std::ios::binary) << std::string(100000, 'j');
  // The vector has its full size before the threads start, and each thread writes its own slot, so
  // no lock is needed.
  std::vector<const unsigned char*> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] { seen[i] = picture_bytes("busy.jpg", gallery()).value().data(); });
  for (auto& thread : threads) thread.join();
  // Several threads may find the cache empty at once, yet all must end up with one shared copy,
  // seen here as one address.
  for (const auto* data : seen) EXPECT_EQ(data, seen[0]);
}

}  // namespace
}  // namespace qb
