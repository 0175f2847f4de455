#include <future>

#include <gtest/gtest.h>

#include "support/dispatch_call.h"

#include "app.h"
#include "dispatch/dispatcher.h"
#include "kinds/kinds.h"

namespace qb {
namespace {

using testing::reply;

TEST(AppConfig, HoldsTheTablesInDeclaredOrder) {
  App app;
  const Json config = reply(app, "get_app_config", Json::object());
  std::vector<std::string> keys;
  for (const auto& [key, value] : config.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"kinds", "codeKind", "languages", "scriptPolicy"}));

  ASSERT_EQ(config["kinds"].size(), 2u);
  EXPECT_EQ(config["kinds"][0]["id"], "html");
  EXPECT_EQ(config["kinds"][1]["id"], "css");
  EXPECT_EQ(dump_json(config["kinds"][0]),
            R"({"id":"html","extensions":["html","htm"],"label":"HTML page","blurb":"A new page",)"
            R"("defaultStem":"planets","primaryExt":"html","icon":"html-file","colorToken":"html",)"
            R"("language":"html","previewMode":"morph","isPage":true,"openFirst":"Open an HTML page first.",)"
            R"("teaching":true})");

  EXPECT_EQ(dump_json(config["codeKind"]),
            R"({"id":"code","extensions":[],"label":"File","blurb":"","defaultStem":"","primaryExt":"",)"
            R"("icon":"files","colorToken":"ink2","language":"text","previewMode":"none","isPage":false,)"
            R"("openFirst":"","teaching":false})");

  const Json& languages = config["languages"];
  ASSERT_EQ(languages.size(), 26u);
  EXPECT_EQ(dump_json(languages[25]),
            R"({"id":"text","label":"Text","extensions":["txt","log","csv","tsv"],"names":[],)"
            R"("tidy":"off-no-rules","letters":"TXT"})");
  EXPECT_EQ(dump_json(languages[20]["names"]), R"([".bashrc",".zshrc",".profile"])");
  EXPECT_EQ(languages[0]["id"], "javascript");
  EXPECT_EQ(config["scriptPolicy"], "blocked");
}

struct ExtensionCase {
  const char* path;
  std::optional<std::string_view> extension;
};

TEST(ExtensionOf, FollowsTheStandardRule) {
  const ExtensionCase cases[] = {
      {"page.html", "html"},      {"a/b/Index.HTM", "HTM"},   {"archive.tar.gz", "gz"}, {"page.", ""},
      {".env", std::nullopt},     {".bashrc", std::nullopt},  {"README", std::nullopt}, {"..", std::nullopt},
      {"a/..", std::nullopt},     {"", std::nullopt},         {"/", std::nullopt},      {"dir/", std::nullopt},
      {"dir.d/", "d"},            {"a.b/c", std::nullopt},    {".a.b", "b"},            {"x/./", std::nullopt},
      {"x\\y.css", "css"},        {"a.\xff", std::nullopt},   {"b.\xc3\xa9", "\xc3\xa9"},
  };
  for (const auto& c : cases) EXPECT_EQ(extension_of(c.path), c.extension) << c.path;
}

TEST(KindForName, MatchesTeachingKindsOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"Index.HTM", "html"}, {"style.CSS", "css"}, {"site/page.html", "html"}, {".css", nullptr},
      {"page.", nullptr},    {"notes.txt", nullptr}, {"page.html.txt", nullptr}, {"a.htmlx", nullptr},
  };
  for (const auto& [name, id] : cases) {
    const FileKind* kind = kind_for_name(name);
    if (id)
      EXPECT_TRUE(kind && kind->id == id) << name;
    else
      EXPECT_EQ(kind, nullptr) << name;
  }
}

// A listing's entry names take the short way; it must agree with the whole one.
TEST(KindForName, EntryNamesAgreeWithTheWholeRule) {
  const char* names[] = {"Index.HTM", "index.html", "A.hTmL", "style.CSS", "s.cSs", ".css", ".html", "css", "page.",
                         "notes.txt", "page.html.txt", "a.b.css", "a.htmlx", "a.xhtml", "caf\xC3\xA9.html",
                         "bad\xFF.html", "a.\xFF", "a.css\xFF", "", ".", "x.l", "x.s", "x.m", "x.L"};
  for (const char* name : names) EXPECT_EQ(kind_for_entry_name(name), kind_for_name(name)) << name;
}

TEST(IsPictureName, UsesTheTwelveExtensions) {
  const std::pair<const char*, bool> cases[] = {
      {"photo.JPEG", true}, {"photo", false}, {".png", false}, {"a.avif", true},
      {"a.tiff", true},     {"a.svg", true},  {"a.pdf", false}, {"a.png.txt", false},
  };
  for (const auto& [name, picture] : cases) EXPECT_EQ(is_picture_name(name), picture) << name;
}

TEST(MimeForName, WebTypesThenLanguageRowsThenBytes) {
  const std::pair<const char*, const char*> cases[] = {
      {"app.mjs", "text/javascript; charset=utf-8"},
      {"app.js", "text/javascript; charset=utf-8"},
      {"app.cjs", "text/plain"},
      {"index.HTM", "text/html; charset=utf-8"},
      {"style.css", "text/css; charset=utf-8"},
      {"logo.svg", "image/svg+xml"},
      {"feed.xml", "application/xml"},
      {"data.json", "application/json"},
      {"icon.ico", "image/x-icon"},
      {"Gemfile", "text/plain"},
      {"GEMFILE", "text/plain"},
      {".bashrc", "text/plain"},
      {"notes.TXT", "text/plain"},
      {"data.bin", "application/octet-stream"},
      {"README", "application/octet-stream"},
      {"photo.heic", "application/octet-stream"},
      {"page.", "application/octet-stream"},
      {"FONT.WOFF2", "font/woff2"},
      {"f.ttf", "font/ttf"},
  };
  for (const auto& [name, type] : cases) EXPECT_EQ(mime_for_name(name), type) << name;
}

TEST(LanguageForName, WholeNameThenExtensionThenText) {
  const std::pair<const char*, const char*> cases[] = {
      {"Rakefile", "ruby"}, {".editorconfig", "ini"}, {"notes", "text"}, {"a.TSX", "typescript"},
      {".env", "ini"},      {"x.env", "ini"},         {"main.hh", "cpp"}, {"page.html", "text"},
      {"logo.svg", "xml"},  {".profile", "shell"},    {"Gemfile.lock", "text"},
  };
  for (const auto& [name, id] : cases) EXPECT_EQ(language_for_name(name).id, id) << name;
}

}  // namespace
}  // namespace qb
