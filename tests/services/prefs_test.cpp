/*
 * Covers the preferences record on its way between the file, the memory of an App and the page. A
 * start loads the file through init_app_state, set_prefs lays a patch over the stored values and
 * writes the whole record, and get_prefs answers from memory after checking that the save folder
 * is there. Two tables feed parameterized tests, one for patches and one for files found at load.
 * A key with an unusable value is passed over while the others still apply. In a test run, patches
 * stay in memory and the file is left as it was.
 */
#include "prefs.h"

#include <gtest/gtest.h>

#include "support/services.h"

namespace qb::testing {
namespace {

class PrefsFile : public FreshFolders {};

// The record as the file holds it, in compact form, so a table row fits on a line.
std::string file_record(const std::filesystem::path& path) { return Json::parse(read_text(path)).dump(); }

TEST_F(PrefsFile, WrittenBytesKeepTheLayout) {
  Prefs prefs;
  // The sizes are floating point, so a whole number is written with a decimal part: 1280 comes out
  // as 1280.0.
  prefs.window_size = WindowSize{1280, 800};
  ASSERT_TRUE(write_prefs(root() / "a" / "b" / "prefs.json", prefs).ok());  // folders made with parents
  // The exact bytes are compared: two-space indent, this key order, null for what is unset and no
  // line feed at the end. A change of layout fails here even if the JSON means the same.
  EXPECT_EQ(read_text(root() / "a" / "b" / "prefs.json"),
            "{\n"
            "  \"textSize\": 16,\n"
            "  \"savePlace\": null,\n"
            "  \"tried\": [],\n"
            "  \"typingHelpers\": true,\n"
            "  \"autosave\": false,\n"
            "  \"session\": null,\n"
            "  \"windowSize\": {\n"
            "    \"width\": 1280.0,\n"
            "    \"height\": 800.0\n"
            "  }\n"
            "}");

  prefs.save_place = "/home/ana/Sites";
  prefs.tried = {"links", "colors"};
  prefs.session = Session{{"/home/ana/Sites/a/index.html"}, "/home/ana/Sites/a/index.html", "shown"};
  prefs.window_size = WindowSize{1279.5, 801.25};
  ASSERT_TRUE(write_prefs(prefs_file(), prefs).ok());
  EXPECT_EQ(read_text(prefs_file()),
            "{\n"
            "  \"textSize\": 16,\n"
            "  \"savePlace\": \"/home/ana/Sites\",\n"
            "  \"tried\": [\n"
            "    \"links\",\n"
            "    \"colors\"\n"
            "  ],\n"
            "  \"typingHelpers\": true,\n"
            "  \"autosave\": false,\n"
            "  \"session\": {\n"
            "    \"tabs\": [\n"
            "      \"/home/ana/Sites/a/index.html\"\n"
            "    ],\n"
            "    \"active\": \"/home/ana/Sites/a/index.html\",\n"
            "    \"side\": \"shown\"\n"
            "  },\n"
            "  \"windowSize\": {\n"
            "    \"width\": 1279.5,\n"
            "    \"height\": 801.25\n"
            "  }\n"
            "}");
}

struct PatchCase {
  const char* name;
  const char* patch;
  const char* file;  // the record prefs.json holds afterwards, compact

  // GoogleTest finds this through the argument's type and prints the patch when a case fails,
  // instead of the raw bytes of the struct.
  friend void PrintTo(const PatchCase& c, std::ostream* out) { *out << c.patch; }
};

// Records are compared as text, so the order of the keys counts as well as their values. A row
// that expects this string says that its input changed nothing.
const char* const kDefaults =
    R"({"textSize":16,"savePlace":null,"tried":[],"typingHelpers":true,"autosave":false,"session":null,"windowSize":null})";

// Text sizes are rounded to a whole number and held to 13 through 24: 15.5 gives 16, 14.4 gives
// 14, 12 gives 13 and 1e300 gives 24. A value of the wrong type leaves its key as it was. Lists
// are taken whole or not at all, so one number in tried drops the list. A session with bad tabs is
// dropped too, though an unknown side only becomes null.
const PatchCase kPatchCases[] = {
    {"text_size_below_range", R"({"textSize":12})",
     R"({"textSize":13,"savePlace":null,"tried":[],"typingHelpers":true,"autosave":false,"session":null,"windowSize":null})"},
    {"text_size_above_range", R"({"textSize":99})",
     R"({"textSize":24,"savePlace":null,"tried":[],"typingHelpers":true,"autosave":false,"session":null,"windowSize":null})"},
    {"text_size_half_rounds_away_from_zero", R"({"textSize":15.5})",
     R"({"textSize":16,"savePlace":null,"tried":[],"typingHelpers":true,"autosave":false,"session":null,"windowSize":null})"},
    {"text_size_fraction_rounds_down", R"({"textSize":14.4})",
     R"({"textSize":14,"savePlace":null,"tried":[],"typingHelpers":true,"autosave":false,"session":null,"windowSize":null})"},
    {"text_size_huge_float_clamps", R"({"textSize":1e300})",
     R"({"textSize":24,"savePlace":null,"tried":[],"typingHelpers":true,"autosave":false,"session":null,"windowSize":null})"},
    {"text_size_negative_clamps", R"({"textSize":-40})",
     R"({"textSize":13,"savePlace":null,"tried":[],"typingHelpers":true,"autosave":false,"session":null,"windowSize":null})"},
    {"text_size_beyond_64_bits_clamps", R"({"textSize":99999999999999999999999})",
     R"({"textSize":24,"savePlace":null,"tried":[],"typingHelpers":true,"autosave":false,"session":null,"windowSize":null})"},
    {"text_size_as_string_is_ignored", R"({"textSize":"15"})", kDefaults},
    {"save_place_is_stored_unchecked", R"({"savePlace":"/no/such/folder"})",
     R"({"textSize":16,"savePlace":"/no/such/folder","tried":[],"typingHelpers":true,"autosave":false,"session":null,"windowSize":null})"},
    {"save_place_of_other_type_is_ignored", R"({"savePlace":5})", kDefaults},
    {"tried_keeps_its_order", R"({"tried":["b","a"]})",
     R"({"textSize":16,"savePlace":null,"tried":["b","a"],"typingHelpers":true,"autosave":false,"session":null,"windowSize":null})"},
    {"tried_with_a_number_is_ignored_whole", R"({"tried":["a",1]})", kDefaults},
    {"flags_take_booleans_only", R"({"typingHelpers":"no","autosave":true})",
     R"({"textSize":16,"savePlace":null,"tried":[],"typingHelpers":true,"autosave":true,"session":null,"windowSize":null})"},
    {"session_without_tabs_has_an_empty_list", R"({"session":{"active":"/a.html"}})",
     R"({"textSize":16,"savePlace":null,"tried":[],"typingHelpers":true,"autosave":false,"session":{"tabs":[],"active":"/a.html","side":null},"windowSize":null})"},
    {"session_side_other_than_shown_or_hidden_is_null", R"({"session":{"tabs":["/a.html"],"side":"left"}})",
     R"({"textSize":16,"savePlace":null,"tried":[],"typingHelpers":true,"autosave":false,"session":{"tabs":["/a.html"],"active":null,"side":null},"windowSize":null})"},
    {"session_as_array", R"({"session":[["/a.html"],null,"hidden"]})",
     R"({"textSize":16,"savePlace":null,"tried":[],"typingHelpers":true,"autosave":false,"session":{"tabs":["/a.html"],"active":null,"side":"hidden"},"windowSize":null})"},
    {"session_array_of_four_is_ignored", R"({"session":[[],null,null,1]})", kDefaults},
    {"session_with_bad_tabs_is_ignored", R"({"session":{"tabs":"/a.html"}})", kDefaults},
    {"window_size_never_comes_from_a_patch", R"({"windowSize":{"width":900,"height":700}})", kDefaults},
    {"unknown_keys_are_ignored", R"({"theme":"dark","textSize":20})",
     R"({"textSize":20,"savePlace":null,"tried":[],"typingHelpers":true,"autosave":false,"session":null,"windowSize":null})"},
    {"not_an_object_changes_nothing_but_is_written", R"([1,2])", kDefaults},
};

class PrefsPatch : public FreshFolders, public ::testing::WithParamInterface<PatchCase> {};

TEST_P(PrefsPatch, SetPrefsWritesTheWholeRecord) {
  App app;
  // No prefs.json exists yet, so each row begins from the defaults and the patch is the sole cause
  // of a difference.
  init_app_state(app.state, LaunchFlags{});
  EXPECT_EQ(reply(app, "set_prefs", Json{{"patch", Json::parse(GetParam().patch)}}), Json(nullptr));
  EXPECT_EQ(file_record(prefs_file()), GetParam().file);
}

// The row's name becomes part of the test's name, so it has to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, PrefsPatch, ::testing::ValuesIn(kPatchCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefsFile, SessionNullClearsAndMissingPatchIsRejectedByTheBridge) {
  App app;
  init_app_state(app.state, LaunchFlags{});
  // A session is stored first, so the null that follows has something to clear.
  reply(app, "set_prefs", Json{{"patch", Json::parse(R"({"session":{"tabs":["/a"]}})")}});
  reply(app, "set_prefs", Json{{"patch", Json::parse(R"({"session":null})")}});
  EXPECT_EQ(file_record(prefs_file()), kDefaults);
  // Without the patch argument the call itself fails; a patch that is present but of the wrong
  // type, as in the table, still answers null.
  EXPECT_FALSE(call(app, "set_prefs").ok);
}

TEST(PrefsPatchOrder, AnOlderPatchDoesNotUndoANewerOne) {
  StoredPrefs stored;
  // The last argument orders the patches, and a key remembers the number of the patch that last
  // set it. Text size is set by 7, so 6 can't change it. Patch 9 has no usable value and leaves
  // the 7 in place, which lets 8 through and gives 20; had 9 been recorded, the size would have
  // stayed 18.
  apply_prefs_patch(stored, Json::parse(R"({"textSize":18})"), 7);
  apply_prefs_patch(stored, Json::parse(R"({"textSize":17,"autosave":true})"), 6);
  EXPECT_EQ(stored.values.text_size, 18u);
  EXPECT_TRUE(stored.values.autosave);  // a key the newer patch did not set still applies
  apply_prefs_patch(stored, Json::parse(R"({"textSize":"x"})"), 9);  // unusable: keeps the newer stamp free
  apply_prefs_patch(stored, Json::parse(R"({"textSize":20})"), 8);
  EXPECT_EQ(stored.values.text_size, 20u);
}

struct LoadCase {
  const char* name;
  const char* file;  // null: no prefs.json
  const char* prefs;

  friend void PrintTo(const LoadCase& c, std::ostream* out) { *out << (c.file ? c.file : "no file"); }
};

// Unlike a patch, loading drops a save folder that isn't there and does accept a window size, as
// an object or as a pair. A pair must have two members, while an object may carry other keys. A
// key given twice spoils the object around it, so width 1280 and then 900 yields no size instead
// of either value.
const LoadCase kLoadCases[] = {
    {"missing_file", nullptr, kDefaults},
    {"not_an_object", "[1, 2]", kDefaults},
    {"not_json", "textSize: 20", kDefaults},
    {"each_key_on_its_own", R"({"textSize":"big","autosave":true,"tried":["x"]})",
     R"({"textSize":16,"savePlace":null,"tried":["x"],"typingHelpers":true,"autosave":true,"session":null,"windowSize":null})"},
    {"window_size_object", R"({"windowSize":{"width":1280,"height":800,"x":1}})",
     R"({"textSize":16,"savePlace":null,"tried":[],"typingHelpers":true,"autosave":false,"session":null,"windowSize":{"width":1280.0,"height":800.0}})"},
    {"window_size_pair", R"({"windowSize":[1024.5,700]})",
     R"({"textSize":16,"savePlace":null,"tried":[],"typingHelpers":true,"autosave":false,"session":null,"windowSize":{"width":1024.5,"height":700.0}})"},
    {"window_size_width_only", R"({"windowSize":{"width":1280}})", kDefaults},
    {"window_size_key_doubled", R"({"windowSize":{"width":1280,"height":800,"width":900}})", kDefaults},
    {"window_size_of_three", R"({"windowSize":[1,2,3]})", kDefaults},
    {"window_size_not_numbers", R"({"windowSize":{"width":"1280","height":800}})", kDefaults},
    {"session_key_doubled", R"({"session":{"tabs":["/a"],"tabs":["/b"]}})", kDefaults},
    {"save_place_gone", R"({"savePlace":"/no/such/folder/at/all"})", kDefaults},
};

class PrefsLoad : public FreshFolders, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(PrefsLoad, ReadingNeverFails) {
  if (GetParam().file) write_text(prefs_file(), GetParam().file);
  // read_prefs_file returns a plain record for each of these files, so the caller has no failure
  // to handle; prefs_json turns the record back into text that can be compared.
  EXPECT_EQ(prefs_json(read_prefs_file(prefs_file())).dump(), GetParam().prefs);
}

INSTANTIATE_TEST_SUITE_P(Table, PrefsLoad, ::testing::ValuesIn(kLoadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefsFile, SavePlaceThatVanishedAnswersDocumentsUntilTheNextStart) {
  const auto place = root() / "sites";
  std::filesystem::create_directory(place);
  write_text(prefs_file(), Json{{"savePlace", place.string()}}.dump());

  App app;
  ASSERT_TRUE(init_app_state(app.state, LaunchFlags{}));
  EXPECT_EQ(reply(app, "get_prefs")["savePlace"], place.string());

  // The folder is checked again when get_prefs is called, so its loss shows without a new start.
  std::filesystem::remove(place);
  const Json prefs = reply(app, "get_prefs");
  EXPECT_EQ(prefs.dump(), R"({"textSize":16,"savePlace":")" + (root() / "docs").string() +
                              R"(","tried":[],"typingHelpers":true,"autosave":false,"session":null,"windowSize":null})");
  EXPECT_EQ(app.state.prefs.lock()->values.save_place, place.string());  // the stored value stays

  // A second App on the same file stands for the next start. Loading finds the folder gone and
  // drops the value, so this time it isn't kept in memory either.
  App next;
  init_app_state(next.state, LaunchFlags{});
  EXPECT_EQ(next.state.prefs.lock()->values.save_place, std::nullopt);
}

TEST_F(PrefsFile, ADocumentsFolderThatIsNotThereOffersHome) {
  const auto home = root() / "home";
  std::filesystem::create_directory(home);
  // FreshFolders leaves HOME alone, so this test moves it and puts it back at its end. The value
  // is copied because the setenv that follows may invalidate the pointer from getenv.
  const char* old_home = std::getenv("HOME");
  const std::string saved_home = old_home ? old_home : "";
  ::setenv("HOME", home.c_str(), 1);
  App app;
  ASSERT_TRUE(init_app_state(app.state, LaunchFlags{}));
  EXPECT_EQ(reply(app, "get_prefs")["savePlace"], (root() / "docs").string());

  // Named by the desktop but never made: a first save would fail there.
  std::filesystem::remove(root() / "docs");
  EXPECT_EQ(reply(app, "get_prefs")["savePlace"], home.string());
  // A file of that name is no folder either.
  write_text(root() / "docs", "not a folder");
  EXPECT_EQ(reply(app, "get_prefs")["savePlace"], home.string());
  ::setenv("HOME", saved_home.c_str(), 1);
}

TEST_F(PrefsFile, LoadedPrefsReachGetPrefs) {
  write_text(prefs_file(), R"({"textSize":21,"typingHelpers":false,"session":{"tabs":["/p/a.html"],"active":"/p/a.html","side":"hidden"}})");
  App app;
  init_app_state(app.state, LaunchFlags{});
  const Json prefs = reply(app, "get_prefs");
  EXPECT_EQ(prefs["textSize"], 21);
  EXPECT_EQ(prefs["typingHelpers"], false);
  EXPECT_EQ(prefs["session"].dump(), R"({"tabs":["/p/a.html"],"active":"/p/a.html","side":"hidden"})");
}

// A test run on a learner's machine must leave their preferences as they
// were, while its own patches still reach get_prefs.
TEST_F(PrefsFile, ATestRunKeepsItsPatchesInMemory) {
  // Compact and short of several keys, so even a rewrite of unchanged values would alter the bytes
  // compared at the end.
  const std::string seeded =
      R"({"textSize":19,"savePlace":null,"tried":["links"],"session":{"tabs":["/p/a.html"],"active":"/p/a.html"}})";
  write_text(prefs_file(), seeded);
  App app;
  init_app_state(app.state, test_run_flags());
  EXPECT_EQ(reply(app, "get_prefs")["session"]["tabs"], Json::array({"/p/a.html"}));  // the saved session is read
  // Each key moves away from its seeded value, so the answers below must come from the patch.
  reply(app, "set_prefs", Json{{"patch", Json::parse(R"({"session":null,"tried":[],"textSize":14})")}});
  const Json prefs = reply(app, "get_prefs");
  EXPECT_EQ(prefs["session"], Json(nullptr));
  EXPECT_EQ(prefs["tried"], Json::array());
  EXPECT_EQ(prefs["textSize"], 14);
  EXPECT_EQ(read_text(prefs_file()), seeded);
}

}  // namespace
}  // namespace qb::testing
