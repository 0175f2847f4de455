/*
 * Checks the commands that fill and clear the preview's text and picture buffers, and those that
 * keep the list of folders the preview may read from. Calls go in through the dispatcher, or as
 * raw text through the bridge, and the tests then read the App's state to see what was stored.
 * Both kinds of buffer are keyed by path. The folder test works on a real temporary tree, since a
 * root is stored under its resolved path.
 */
#include <filesystem>
#include <future>
#include <set>

#include <gtest/gtest.h>

#include "allowed_roots.h"
#include "app.h"
#include "commands/bridge_call.h"
#include "project/pictures.h"
#include "support/dispatch_call.h"
#include "support/temp_folder.h"

namespace qb {
namespace {

using testing::call;
using testing::reply;

std::string text_at(App& app, const std::string& path) {
  auto texts = app.state.text_buffers.read();
  auto it = texts->find(path);
  return it == texts->end() ? "<none>" : it->second;
}

TEST(SetBuffers, ObjectsAndArraysOfOneToThree) {
  App app;
  // The array form is path, text, picture. A missing or null text is stored as an empty string, a
  // later entry for the same path replaces the earlier one, and unknown keys are passed over. With
  // picture set, the given text is ignored and the picture is looked up by the last part of the
  // path.
  const Json files = Json::array({
      {{"path", "/s/a.html"}, {"text", "one"}, {"other", 5}},
      Json::array({"/s/b.css"}),
      Json::array({"/s/c.js", "three"}),
      Json::array({"__new/p1/sun.jpg", "ignored", true}),
      {{"path", "/s/a.html"}, {"text", "later"}},
      {{"path", "__new/p1/nothing.jpg"}, {"picture", true}},
      {{"path", "/s/d.txt"}, {"text", nullptr}, {"picture", nullptr}},
  });
  EXPECT_EQ(reply(app, "set_buffers", {{"files", files}}), nullptr);
  EXPECT_EQ(text_at(app, "/s/a.html"), "later");
  EXPECT_EQ(text_at(app, "/s/b.css"), "");
  EXPECT_EQ(text_at(app, "/s/c.js"), "three");
  EXPECT_EQ(text_at(app, "/s/d.txt"), "");
  EXPECT_EQ(text_at(app, "__new/p1/sun.jpg"), "<none>");
  auto pictures = app.state.picture_buffers.read();
  ASSERT_EQ(pictures->size(), 1u);  // an unknown picture is not stored
  // Compares addresses, not contents: the buffer must point at the same bytes picture_bytes hands
  // out instead of holding its own copy.
  EXPECT_EQ(pictures->at("__new/p1/sun.jpg").data(), picture_bytes("sun.jpg", {})->data());
}

TEST(SetBuffers, BadEntriesGetTheBridgeText) {
  struct Case {
    const char* name;
    Json files;
    std::string error;
  };
  const std::string prefix = "invalid args `files` for command `set_buffers`: ";
  // An empty array is reported as a missing path, not as a wrong length; only more than three
  // elements is a length error.
  const Case cases[] = {
      {"not_a_list", Json::object(), "invalid type: map, expected a sequence"},
      {"empty_array", Json::array({Json::array()}), "missing field `path`"},
      {"four_elements", Json::array({Json::array({"/a", "b", false, 1})}),
       "invalid length 4, expected struct BufferFile with at most 3 elements"},
      {"missing_path", Json::array({{{"text", "x"}}}), "missing field `path`"},
      {"path_not_text", Json::array({{{"path", 3}}}), "invalid type: integer `3`, expected a string"},
      {"picture_not_boolean", Json::array({{{"path", "/a"}, {"picture", "yes"}}}),
       "invalid type: string \"yes\", expected a boolean"},
      {"entry_a_string", Json::array({"/a"}), "invalid type: string \"/a\", expected struct BufferFile"},
  };
  for (const auto& c : cases) {
    App app;
    auto answer = call(app, "set_buffers", {{"files", c.files}});
    EXPECT_FALSE(answer.ok) << c.name;
    EXPECT_EQ(answer.value, Json(prefix + c.error)) << c.name;
    // A refused call must leave no text behind, and the fresh App makes sure that nothing from an
    // earlier case hides this.
    EXPECT_TRUE(app.state.text_buffers.read()->empty()) << c.name;
  }
}

// The bridge reads the call's text strictly: a key given twice in an entry
// is refused before the command runs.
TEST(SetBuffers, AKeyGivenTwiceIsRefused) {
  App app;
  // The promise makes the test wait for the answer, whichever thread the reply runs on.
  std::promise<std::pair<bool, Json>> done;
  // Sent as text because a Json object holds each key once: the second path would be gone before
  // the command's reader could see it.
  answer_call_text(app, R"({"id":1,"name":"set_buffers","args":{"files":[{"path":"/a","text":"x","path":"/b"}]}})",
                   Content::Local, Reply([&](bool ok, Json value) { done.set_value({ok, std::move(value)}); }), nullptr);
  auto [ok, value] = done.get_future().get();
  EXPECT_FALSE(ok);
  EXPECT_TRUE(value.get<std::string>().starts_with(
      "invalid args `files` for command `set_buffers`: duplicate field `path`")) << value;
  EXPECT_TRUE(app.state.text_buffers.read()->empty());
}

TEST(DropBuffers, RemovesFromBothAndPassesOverUnknownPaths) {
  App app;
  // sun.jpg is sent once as a picture and once as text, so dropping its path has to leave neither
  // buffer with an entry for it.
  reply(app, "set_buffers", {{"files", Json::array({Json::array({"/s/a.html", "x"}), Json::array({"/s/b.html", "y"}),
                                                    Json::array({"__new/p/sun.jpg", "", true}),
                                                    Json::array({"__new/p/sun.jpg", "text"})})}});
  EXPECT_EQ(reply(app, "drop_buffers", {{"paths", {"/s/a.html", "__new/p/sun.jpg", "/unknown"}}}), nullptr);
  EXPECT_EQ(text_at(app, "/s/a.html"), "<none>");
  EXPECT_EQ(text_at(app, "/s/b.html"), "y");
  EXPECT_EQ(text_at(app, "__new/p/sun.jpg"), "<none>");
  EXPECT_TRUE(app.state.picture_buffers.read()->empty());
}

TEST(AllowedRoots, CanonicalFoldersOnlyAndNeverRelative) {
  testing::TempFolder folder;
  folder.write("site/sub/a.html", "a");
  folder.write("site-old/a.html", "a");
  folder.write("other/a.html", "a");
  App app;
  const std::string site = (folder / "site").string();
  reply(app, "add_root", {{"folder", site}});
  // Another spelling of the same folder. It resolves to the stored path, so the set still holds
  // one entry.
  reply(app, "add_root", {{"folder", site + "//./"}});
  reply(app, "add_root", {{"folder", "site"}});  // relative: ignored
  reply(app, "add_root", {{"folder", ""}});
  EXPECT_EQ(*app.state.allowed_roots.read(), std::set<std::string>{site});

  struct Case {
    std::string path;
    bool inside;
  };
  // site-old begins with the same letters as the root, so comparing the paths as bare text would
  // let it in. The path with ".." resolves to a folder beside the root, and a file that does not
  // exist is not inside.
  const Case cases[] = {
      {site + "/sub/a.html", true},
      {site, true},
      {(folder / "site-old/a.html").string(), false},
      {site + "/../other/a.html", false},
      {site + "/sub/missing.html", false},
      {"site/sub/a.html", false},
      {"./site", false},
  };
  // From the folder holding the root, the relative paths would resolve inside it.
  const auto before = std::filesystem::current_path();
  // The working folder belongs to the whole process, so it is put back below before other tests
  // run. The checks in between are not fatal, so that line is reached even if one fails.
  std::filesystem::current_path(folder.path());
  for (const auto& c : cases) EXPECT_EQ(is_inside_allowed_root(app.state, c.path), c.inside) << c.path;
  // From here "other" names a real folder, so only its being relative can keep it out.
  reply(app, "add_root", {{"folder", "other"}});
  std::filesystem::current_path(before);
  EXPECT_EQ(app.state.allowed_roots.read()->size(), 1u);

  // A relative name removes nothing either, while the full path with a trailing slash below
  // resolves to the stored root and takes it out.
  reply(app, "remove_root", {{"folder", "site"}});
  EXPECT_EQ(app.state.allowed_roots.read()->size(), 1u);
  reply(app, "remove_root", {{"folder", site + "/"}});
  EXPECT_TRUE(app.state.allowed_roots.read()->empty());
}

}  // namespace
}  // namespace qb
