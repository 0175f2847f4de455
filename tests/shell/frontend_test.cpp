// The embedded page: the resolver's rules, the script hashes against the
// bytes, the served policy and the module graph.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <cctype>
#include <sstream>
#include <string>

#include "frontend.h"
#include "sha256.h"

namespace {

// Checks the embedded page files against the files on disk, and checks what is derived from them:
// script hashes, the served policy, address lookup and static imports. The table from
// frontend_files() feeds most of these checks, so a newly embedded file is covered without a
// change here. bytes_of turns an entry into text for the disk comparison, the hashing and the
// import scan.
std::string bytes_of(const qb::FrontendFile& file) {
  return std::string(reinterpret_cast<const char*>(file.bytes), file.size);
}

// A file that cannot be opened reads as empty, so it shows up as a difference unless the embedded
// file is empty too. Binary mode keeps line endings untouched.
std::string read_disk(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A key with a folder in it, to check a percent-escaped slash.
std::string nested_key() {
  for (const auto& file : qb::frontend_files()) {
    // The search starts at 1 to pass over the leading slash that each key has: "/index.html" does
    // not count, "/fonts/a.woff2" would.
    const std::string_view key = file.key;
    if (key.find('/', 1) != std::string_view::npos) return std::string(key);
  }
  return {};
}

TEST(Sha256, KnownVectors) {
  struct Case {
    std::string input;
    std::string base64;
  };
  const Case cases[] = {
      {"", "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU="},
      {"abc", "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0="},
      // 56 bytes: the length no longer fits the first padding block.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "JI1qYdIGOLjlwCaTDD5gOaM85Flk/yFn9uzt1BnbBsE="},
  };
  for (const auto& c : cases) {
    const auto digest = qb::sha256(c.input);
    EXPECT_EQ(qb::base64(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size())), c.base64)
        << c.input;
  }
  // One input byte needs two padding signs and two bytes need one; the 32-byte digests above cover
  // only the latter.
  EXPECT_EQ(qb::base64("a"), "YQ==");
  EXPECT_EQ(qb::base64("ab"), "YWI=");
}

TEST(FrontendTable, KeysAreSortedAndIndexIsPresent) {
  const auto files = qb::frontend_files();
  ASSERT_FALSE(files.empty());
  // Strictly less, so a key listed twice fails as well as one out of order.
  for (std::size_t i = 1; i < files.size(); ++i)
    EXPECT_LT(std::string_view(files[i - 1].key), std::string_view(files[i].key));
  EXPECT_NE(qb::find_frontend_file("/index.html"), nullptr);
  EXPECT_NE(qb::find_frontend_file("/app.js"), nullptr);
}

TEST(FrontendTable, BytesMatchTheFilesOnDisk) {
  const std::filesystem::path source = std::filesystem::path(QUILLBAY_SOURCE_DIR) / "ui";
  const std::filesystem::path generated = QUILLBAY_UI_GEN_DIR;
  for (const auto& file : qb::frontend_files()) {
    // The leading slash has to go: joining a folder with an absolute path such as "/app.js" would
    // drop the folder.
    const std::string relative = std::string(file.key).substr(1);
    // A file in the ui folder wins over a generated one of the same name.
    const auto on_disk = std::filesystem::exists(source / relative) ? source / relative : generated / relative;
    // Compared whole but reported by name: the files are large.
    EXPECT_TRUE(bytes_of(file) == read_disk(on_disk)) << file.key << " differs from " << on_disk;
  }
}

TEST(FrontendTable, TestAndBuildFilesAreNotServed) {
  for (const auto& file : qb::frontend_files()) {
    const std::string_view key = file.key;
    EXPECT_FALSE(key.starts_with("/test/")) << key;
    EXPECT_FALSE(key.starts_with("/editor/src/")) << key;
    EXPECT_FALSE(key.ends_with(".cmake")) << key;
    EXPECT_NE(key, "/CMakeLists.txt");
  }
}

TEST(ScriptHashes, OneSortedHashPerScriptOfItsBytes) {
  std::vector<std::string> expected;
  for (const auto& file : qb::frontend_files())
    if (std::string_view(file.key).ends_with(".js")) expected.push_back(qb::script_hash_source(bytes_of(file)));
  // The table is ordered by key and the list by hash, so the two need the same order before they
  // are compared by index.
  std::sort(expected.begin(), expected.end());
  const auto listed = qb::script_hashes();
  ASSERT_EQ(listed.size(), expected.size());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    EXPECT_EQ(listed[i], expected[i]);
    // A 32-byte digest takes 44 base64 characters; "sha256-" adds 7 and the two quotes add 2,
    // which makes 53.
    EXPECT_EQ(listed[i].size(), 53u);
  }
  // One byte changed gives a hash that matches nothing in the list.
  std::string api = bytes_of(*qb::find_frontend_file("/api.js"));
  // Flips the lowest bit of the last byte, so the length stays the same and only the content
  // differs.
  api.back() ^= 1;
  EXPECT_EQ(std::find(listed.begin(), listed.end(), qb::script_hash_source(api)), listed.end());
}

TEST(Resolver, FindsFilesByTheRequestRules) {
  const std::string nested = nested_key();
  ASSERT_FALSE(nested.empty());
  std::string escaped = nested.substr(1);
  // With the leading slash cut off, the first slash found is one inside the path: "fonts/a.woff2"
  // would become "fonts%2Fa.woff2".
  escaped.replace(escaped.find('/'), 1, "%2F");

  struct Case {
    std::string address;
    std::string key;
  };
  // An address that matches no file gets the index page, so wrong letter case, a folder name or a
  // bad escape still gives a file.
  const Case cases[] = {
      {"quillbay://localhost", "/index.html"},
      {"quillbay://localhost/", "/index.html"},
      {"/", "/index.html"},
      {"quillbay://localhost/app.js?v=2", "/app.js"},
      {"quillbay://localhost/app.js#top", "/app.js"},
      {"quillbay://localhost/app.js/", "/app.js"},
      {"quillbay://localhost/" + escaped, nested},
      {"quillbay://localhost/index", "/index.html"},  // the ".html" fallback
      {"quillbay://localhost/App.js", "/index.html"},  // letter case matters
      {"quillbay://localhost/editor", "/index.html"},
      {"quillbay://localhost/no-such-file.js", "/index.html"},
      {"quillbay://localhost/%FF", "/index.html"},
  };
  for (const auto& c : cases) {
    const auto answer = qb::resolve_frontend(c.address);
    ASSERT_NE(answer.file, nullptr) << c.address;
    EXPECT_EQ(std::string(answer.file->key), c.key) << c.address;
  }
}

TEST(Resolver, ContentTypesAndPolicyOnlyForHtml) {
  const auto page = qb::resolve_frontend("quillbay://localhost/");
  EXPECT_EQ(page.content_type, "text/html");
  ASSERT_TRUE(page.policy.has_value());

  const auto script = qb::resolve_frontend("quillbay://localhost/app.js");
  EXPECT_EQ(script.content_type, "text/javascript");
  EXPECT_FALSE(script.policy.has_value());

  // The type and policy follow the file that is served, not the name that was asked for.
  const auto misspelt = qb::resolve_frontend("quillbay://localhost/App.js");
  EXPECT_EQ(misspelt.content_type, "text/html");
  EXPECT_TRUE(misspelt.policy.has_value());

  EXPECT_EQ(qb::content_type_for("/style.css", "body{}"), "text/css");
  // The length is given because the text holds a NUL, at which a plain C string would end after
  // four bytes.
  EXPECT_EQ(qb::content_type_for("/fonts/a.woff2", std::string("wOF2\0\1", 6)), "application/font-woff");
  EXPECT_EQ(qb::content_type_for("/fonts/OFL.txt", "Copyright"), "text/plain");
  // The ending decides here, although the content looks like HTML.
  EXPECT_EQ(qb::content_type_for("/x.svg", "<html>"), "image/svg+xml");
}

TEST(ServedPolicy, KeepsTheWindowPolicyAndAddsSelfThenTheHashes) {
  const auto policy = *qb::resolve_frontend("/").policy;
  EXPECT_TRUE(policy.starts_with(qb::kWindowCsp)) << policy;
  EXPECT_NE(policy.find("; style-src 'self' 'unsafe-inline';"), std::string::npos);
  EXPECT_NE(policy.find("connect-src 'none'"), std::string::npos);

  // Runs to the end of the policy, so script-src has to come last; words of a directive after it
  // would be counted as sources.
  const std::string directive = policy.substr(policy.find("script-src "));
  std::istringstream words(directive.substr(std::string("script-src ").size()));
  std::vector<std::string> sources;
  for (std::string word; words >> word;) sources.push_back(word);
  ASSERT_FALSE(sources.empty());
  EXPECT_EQ(sources.front(), "'self'");
  const auto hashes = qb::script_hashes();
  ASSERT_EQ(sources.size(), hashes.size() + 1);
  for (std::size_t i = 0; i < hashes.size(); ++i) EXPECT_EQ(sources[i + 1], hashes[i]);
  EXPECT_EQ(std::count(policy.begin(), policy.end(), ';'), 5);  // six directives, none repeated
}

TEST(ServedPolicy, NoHashesNoScriptDirective) {
  // With no hashes nothing is added at all, not even 'self'.
  EXPECT_EQ(qb::served_policy({}), qb::kWindowCsp);
}

// The relative specifiers after `from` and after a bare `import`, as in
// `import { x } from "./x.js"`, `export * from"./y.js"` and `import "./z.js"`.
std::vector<std::string> static_imports(std::string_view text) {
  std::vector<std::string> out;
  auto take_quoted = [&](std::size_t at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\n' || text[at] == '\t')) ++at;
    // Anything but a quote ends the attempt. That drops import("./x.js") at its bracket, and
    // import { x } at its brace, whose path is found through its "from" instead.
    if (at >= text.size() || (text[at] != '"' && text[at] != '\'')) return;
    const char quote = text[at];
    const auto end = text.find(quote, at + 1);
    if (end == std::string_view::npos) return;
    const std::string_view spec = text.substr(at + 1, end - at - 1);
    // Bare module names are left out, as they are not paths that can be joined to a folder.
    if (spec.starts_with("./") || spec.starts_with("../")) out.emplace_back(spec);
  };
  for (std::string_view word : {"from", "import"}) {
    for (auto at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
      // Refuses matches inside a longer name or after a dot, such as Array.from. The cast matters
      // because isalnum is undefined for negative values, which bytes of UTF-8 text can be.
      const bool starts_word = at == 0 || !(std::isalnum(static_cast<unsigned char>(text[at - 1])) ||
                                            text[at - 1] == '_' || text[at - 1] == '$' || text[at - 1] == '.');
      if (starts_word) take_quoted(at + word.size());
    }
  }
  return out;
}

// A static import that names no table key breaks the whole module graph in
// the page; the host would only answer index.html for it.
TEST(ModuleGraph, EveryStaticRelativeImportIsATableKey) {
  for (const auto& file : qb::frontend_files()) {
    const std::string key = file.key;
    if (!key.ends_with(".js")) continue;
    for (const auto& spec : static_imports(bytes_of(file))) {
      // Resolved against the importing file's folder by text alone: "/editor/a.js" importing
      // "../api.js" gives "/editor/../api.js", which becomes "/api.js".
      const auto target = (std::filesystem::path(key).parent_path() / spec).lexically_normal().generic_string();
      EXPECT_NE(qb::find_frontend_file(target), nullptr) << key << " imports " << spec;
    }
  }
}

}  // namespace
