/*
 * Checks which places in a text count as references to a target and what is written there instead,
 * mostly through tables of cases run by one parameterised test. Each case goes through
 * find_references on a project without a folder, so nothing is read from disk, and the spans come
 * back as pairs of old and new text. The file's extension picks the syntax, which is why the same
 * text may give an edit in one file and none in another. The later tests look at positions, line
 * excerpts and the quick search that precedes a full scan.
 */
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app.h"
#include "refs/reference_scan.h"
#include "refs_support.h"

namespace qb {
namespace {

using Edits = std::vector<std::pair<std::string, std::string>>;
using testing::edits_of;
using testing::spans_in;

// One row of a table: a text, the file it stands in, the target's path below the project and its
// new bare name. The expected pairs are in text order with repeats kept, and an empty list means
// the text holds no reference. GoogleTest finds PrintTo by its name and prints the case name
// instead of the raw bytes.
struct ScanCase {
  const char* name;
  const char* file;  // the referring text, below the project
  std::string text;
  const char* target;
  const char* new_name;
  Edits expected;

  friend void PrintTo(const ScanCase& c, std::ostream* out) { *out << c.name; }
};

class Scan : public ::testing::TestWithParam<ScanCase> {};

// No match gives an empty files list, which spans_in turns into an empty array, so rows without
// edits compare like the others. Positions aren't compared here, only the texts.
TEST_P(Scan, FindsThePlacesAndTheirNewTexts) {
  App app;
  const ScanCase& c = GetParam();
  EXPECT_EQ(edits_of(spans_in(app, c.file, c.text, c.target, c.new_name)), c.expected);
}

// An edit covers just the last segment of a path, so "../img/logo.png?v=2" keeps its folder and
// query and only "logo.png" is replaced. Two equal candidates in one tag give two edits, since
// each place must be changed. Script content, comments, textarea and title hide their tags, and
// data counts on object but not on div. In SVG, only one of the three attributes shown yields an
// edit. The row names become test names, where GoogleTest allows only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Html, Scan,
    ::testing::Values(
        ScanCase{"fragment_kept", "index.html", "<a href='about.html#team'>", "about.html", "us.html",
                 {{"about.html", "us.html"}}},
        ScanCase{"same_page_mail_and_other_host", "index.html",
                 "<a href='#team'><a href='mailto:about.html'><a href='//x/about.html'>", "about.html", "us.html", {}},
        ScanCase{"only_last_segment", "pages/a.html", "<img src=\"../img/logo.png?v=2\">", "img/logo.png", "mark.png",
                 {{"logo.png", "mark.png"}}},
        ScanCase{"srcset_two_candidates", "index.html", "<img srcset=\"a.png 1x, a.png?v=2 2x\">", "a.png", "b.png",
                 {{"a.png", "b.png"}, {"a.png", "b.png"}}},
        ScanCase{"style_attribute", "index.html", "<p style=\"background:url(a.png)\">", "a.png", "b.png",
                 {{"a.png", "b.png"}}},
        ScanCase{"style_block", "index.html", "<style>\nbody { background: url('a.png') }\n</STYLE>", "a.png", "b.png",
                 {{"a.png", "b.png"}}},
        ScanCase{"script_comment_textarea_title", "index.html",
                 "<script>import './a.png'; x = '<img src=a.png>'</script><!-- <img src=a.png> -->"
                 "<textarea><img src=a.png></textarea><title><img src=a.png></title>",
                 "a.png", "b.png", {}},
        ScanCase{"object_data_only", "index.html", "<object data=a.png></object><div data=a.png>", "a.png", "b.png",
                 {{"a.png", "b.png"}}},
        ScanCase{"two_candidates_same_bytes", "index.html", "<a href=a.png src=a.png>", "a.png", "b.png",
                 {{"a.png", "b.png"}, {"a.png", "b.png"}}},
        ScanCase{"svg_href_only", "pic.svg", "<image href='a.png' src='a.png' style='x:url(a.png)'/>", "a.png",
                 "b.png", {{"a.png", "b.png"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A "//" starts a comment in SCSS but not in plain CSS, so the same text gives no edit in one and
// one edit in the other. Sass drops the underscore and extension of a partial: 'a' finds _a.scss,
// and renaming it to _c.scss writes "c". If the new extension differs, as from _vars.scss to
// _colors.css, the short form would no longer lead there and the full name is written. Plain CSS
// doesn't complete names, so 'theme' isn't theme.less there.
INSTANTIATE_TEST_SUITE_P(
    Css, Scan,
    ::testing::Values(
        ScanCase{"block_comment", "site.css", "/* url(a.png) */ p{}", "a.png", "b.png", {}},
        ScanCase{"scss_line_comment", "site.scss", "// url(a.png)\np{}", "a.png", "b.png", {}},
        ScanCase{"css_has_no_line_comment", "site.css", "// url(a.png)\np{}", "a.png", "b.png", {{"a.png", "b.png"}}},
        ScanCase{"import_list", "site.css", "@import 'a.css', 'b.css';", "b.css", "c.css", {{"b.css", "c.css"}}},
        ScanCase{"use_takes_one", "site.scss", "@use 'a', 'b';", "_b.scss", "_c.scss", {}},
        ScanCase{"use_partial", "site.scss", "@use 'a', 'b';", "_a.scss", "_c.scss", {{"a", "c"}}},
        ScanCase{"use_partial_new_extension", "site.scss", "@use 'vars';", "_vars.scss", "_colors.css",
                 {{"vars", "_colors.css"}}},
        ScanCase{"less_options", "site.less", "@import (reference) 'theme';", "theme.less", "dark.less",
                 {{"theme", "dark"}}},
        ScanCase{"plain_css_import_names_the_file_itself", "site.css", "@import 'theme';", "theme.less", "dark.less",
                 {}},
        ScanCase{"import_url", "site.css", "@import url(\"a.css\") screen;", "a.css", "b.css", {{"a.css", "b.css"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A specifier without "./" names a package, not a file, and x.require is some object's method, so
// that row leaves one edit of three. In the first row "../p/a.js" climbs out of the project before
// coming back by name, and only the other two count. The regex and template rows guard the
// reader's place in the text: taking the quote in /'/ for a string start, or ending a nested
// template too early, would hide the import that follows.
INSTANTIATE_TEST_SUITE_P(
    Script, Scan,
    ::testing::Values(
        ScanCase{"imports", "app.js", "import './a.js'\nimport('./a.js')\nimport x from \"../p/a.js\"", "a.js",
                 "b.js", {{"a.js", "b.js"}, {"a.js", "b.js"}}},
        ScanCase{"bare_and_member", "app.js", "import 'a.js'; x.require('./a.js'); require('./a.js')", "a.js",
                 "b.js", {{"a.js", "b.js"}}},
        ScanCase{"asset_url", "app.js", "new URL('a.png', import.meta.url)", "a.png", "b.png", {{"a.png", "b.png"}}},
        ScanCase{"division_is_not_a_regex", "app.js", "a = b / c; import d from './a.js' // /", "a.js", "b.js",
                 {{"a.js", "b.js"}}},
        ScanCase{"regex_hides_its_quotes", "app.js", "x = /'/; import './a.js'", "a.js", "b.js", {{"a.js", "b.js"}}},
        ScanCase{"escapes_and_templates", "app.js", "import '.\\/a.js'; import(`./a.js${x}`); import(`./a.js`)",
                 "a.js", "b.js", {{"a.js", "b.js"}}},
        ScanCase{"nested_template_hides_nothing_after_it", "app.js",
                 "const s = `<ul>${xs.map(x => `<li>${x}</li>`)}</ul>`;\nimport './a.js';\n"
                 "const t = `${ {a: '}'}.a }`; import './a.js'",
                 "a.js", "b.js", {{"a.js", "b.js"}, {"a.js", "b.js"}}},
        ScanCase{"comments", "app.js", "// import './a.js'\n/* import './a.js' */", "a.js", "b.js", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Links inside fences and code spans are shown as text, so they don't count, whether one or two
// backticks enclose them. The parentheses in a(1).png are balanced, so the first closing one must
// not end the link. HTML tags inside Markdown are searched as well, hence the second edit in that
// row.
INSTANTIATE_TEST_SUITE_P(
    Markdown, Scan,
    ::testing::Values(
        ScanCase{"fence_and_code_span", "read.md", "```\n[x](a.png)\n```\n`[x](a.png)` and ``[y](a.png)``\n", "a.png",
                 "b.png", {}},
        ScanCase{"angle_brackets", "read.md", "[x](<my file.png>)", "my file.png", "b.png", {{"my file.png", "b.png"}}},
        ScanCase{"parentheses", "read.md", "[x](a(1).png) <img src=\"a(1).png\">", "a(1).png", "b.png",
                 {{"a(1).png", "b.png"}, {"a(1).png", "b.png"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Names compare byte for byte after percent-decoding: two spellings that
// differ in case or Unicode form are two files.
INSTANTIATE_TEST_SUITE_P(
    Resolver, Scan,
    ::testing::Values(
        ScanCase{"above_the_root", "index.html", "<img src=../../a.png>", "a.png", "b.png", {}},
        ScanCase{"from_css_folder", "css/site.css", "a{b:url(../img/a.png)} c{d:url(img/a.png)}", "img/a.png",
                 "b.png", {{"a.png", "b.png"}}},
        ScanCase{"root_relative", "deep/er/x.css", "a{b:url(/img/a.png)}", "img/a.png", "b.png", {{"a.png", "b.png"}}},
        ScanCase{"dot_segments", "index.html", "<img src='./x/../img//a.png'>", "img/a.png", "b.png",
                 {{"a.png", "b.png"}}},
        ScanCase{"query_and_fragment", "index.html", "<img src='a.png?x=1#y'><img src='?a.png'>", "a.png", "b.png",
                 {{"a.png", "b.png"}}},
        ScanCase{"schemes_and_backslash", "index.html",
                 "<img src='data:a.png'><img src='c:a.png'><img src='\\a.png'><img src='x/a.png'>", "a.png", "b.png",
                 {}},
        ScanCase{"invalid_utf8_escape", "index.html", "<img src='%FF/a.png'><img src='a%FF.png'>", "a.png", "b.png",
                 {}},
        ScanCase{"case_twins", "index.html", "<img src='Img/A.PNG'><img src='img/A.png'>", "img/a.png", "b.png", {}},
        ScanCase{"unicode_forms", "index.html", "<img src='e\xCC\x81.png'>", "\xC3\xA9.png", "b.png", {}},
        ScanCase{"escaped_keeps_escaping", "index.html", "<img src='summer%20trip.jpg'>", "summer trip.jpg",
                 "winter trip.jpg", {{"summer%20trip.jpg", "winter%20trip.jpg"}}},
        ScanCase{"upper_hex", "index.html", "<img src='summer%20trip.jpg'>", "summer trip.jpg", "\xC3\xA9t\xC3\xA9.jpg",
                 {{"summer%20trip.jpg", "%C3%A9t%C3%A9.jpg"}}},
        ScanCase{"lower_hex", "index.html", "<img src='a%2cb.jpg'>", "a,b.jpg", "\xC3\xA9t\xC3\xA9.jpg",
                 {{"a%2cb.jpg", "%c3%a9t%c3%a9.jpg"}}},
        ScanCase{"space_in_quoted_unquoted_url_srcset", "index.html",
                 "<img src=\"a.png\"><img src=a.png><p style='b:url(a.png)'><img srcset='a.png 1x'>", "a.png",
                 "my photo.png",
                 {{"a.png", "my photo.png"}, {"a.png", "my%20photo.png"}, {"a.png", "my%20photo.png"},
                  {"a.png", "my%20photo.png"}}},
        ScanCase{"hash_always_escaped", "site.css", "a{b:url('a.png')}", "a.png", "no#1.png", {{"a.png", "no%231.png"}}},
        ScanCase{"ampersand_in_attributes_only", "index.html",
                 "<img src=\"a.png\"><style>p{b:url(a.png)}</style>", "a.png", "&deg.png",
                 {{"a.png", "%26deg.png"}, {"a.png", "&deg.png"}}},
        ScanCase{"ampersand_read_back", "index.html", "<img src=\"%26deg.png\">", "&deg.png", "b.png",
                 {{"%26deg.png", "b.png"}}},
        ScanCase{"scss_partial_renamed_alike", "site.scss", "@use 'vars';", "_vars.scss", "_colors.scss",
                 {{"vars", "colors"}}},
        ScanCase{"scss_extension_case_counts", "site.scss", "@use 'vars';", "_vars.SCSS", "_colors.scss", {}},
        ScanCase{"less_import", "site.less", "@import 'theme';", "theme.less", "dark.less", {{"theme", "dark"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScanLines, NumbersLinesEndedByLfCrLfAndLoneCr) {
  App app;
  for (const char* text : {"a\nb\n<img src=a.png>", "a\r\nb\r\n<img src=a.png>", "a\rb\r<img src=a.png>"}) {
    const Json spans = spans_in(app, "index.html", text, "a.png", "b.png");
    ASSERT_EQ(spans.size(), 1u) << text;
    EXPECT_EQ(spans[0]["line"], 3) << text;
    EXPECT_EQ(spans[0]["lineText"], "<img src=a.png>") << text;
    EXPECT_EQ(spans[0]["lineFrom"], 9);
    EXPECT_EQ(spans[0]["lineTo"], 14);
  }
}

TEST(ScanLines, CutsALongLineTo120CharactersEitherSide) {
  App app;
  const std::string before(490, 'x'), after(495, 'y');
  const std::string text = before + "<img src=a.png>" + after;  // the name starts at character 500
  const Json spans = spans_in(app, "index.html", text, "a.png", "b.png");
  ASSERT_EQ(spans.size(), 1u);
  const std::string line_text = spans[0]["lineText"];
  // The name begins at offset 490 + 9 = 499. The excerpt runs from 379 for 245 characters: 120
  // before, 5 of the name, 120 after. The three leading dots shift the name, so lineFrom is 3 +
  // 120 = 123 and lineTo is 128, while from still counts in the whole text.
  EXPECT_EQ(line_text, "..." + text.substr(499 - 120, 120 + 5 + 120) + "...");
  EXPECT_EQ(spans[0]["lineFrom"], 123);
  EXPECT_EQ(spans[0]["lineTo"], 128);
  EXPECT_EQ(spans[0]["from"], 499);
}

TEST(ScanLines, CountsUtf16UnitsForOpenTexts) {
  App app;
  // These two characters take 6 bytes in UTF-8 but 3 units in UTF-16, so a count in bytes would
  // give 15 instead of 12. The editor page counts its strings in UTF-16, and the excerpt's offsets
  // use the same unit.
  const Json spans = spans_in(app, "index.html", "\xF0\x9F\x98\x80\xC3\xA9<img src=a.png>", "a.png", "b.png");
  ASSERT_EQ(spans.size(), 1u);
  // Two characters before the tag: the emoji takes two units, é one.
  EXPECT_EQ(spans[0]["from"], 3 + 9);
  EXPECT_EQ(spans[0]["to"], 3 + 14);
  EXPECT_EQ(spans[0]["lineFrom"], 12);
}

TEST(ScanQuickLook, GivesTheSameSpansAsTheFullScan) {
  // The target is the folder as a list of segments, then the old and the new name. The empty
  // folder below places the referring text at the top of the project.
  ReferenceTarget target{{"img"}, "logo.png", "mark.png"};
  const std::vector<std::string> folder;
  // "%6C" stands for l and "%67" for g, so two of the texts spell logo.png in a way that a plain
  // search for the name misses. The quick look must still let them through to the full scan. One
  // text names nothing, so both results are empty there.
  const std::pair<ScanMode, std::string> texts[] = {
      {ScanMode::Html, "<img src='img/logo.png'><img src='img/%6Cogo.png'>"},
      {ScanMode::Html, "<p>nothing here</p>"},
      {ScanMode::Css, "a{b:url(img/lo%67o.png)}"},
      {ScanMode::Script, "import './img/logo.png'"},
  };
  for (const auto& [mode, text] : texts) {
    const auto quick = scan_references(text, mode, folder, target, OffsetUnit::Bytes);
    const auto full = scan_references_fully(text, mode, folder, target, OffsetUnit::Bytes);
    // Equal sizes are asserted first because the loop reads both lists at the same index.
    ASSERT_EQ(quick.size(), full.size()) << text;
    for (std::size_t i = 0; i < quick.size(); ++i) {
      EXPECT_EQ(quick[i].from, full[i].from);
      EXPECT_EQ(quick[i].new_text, full[i].new_text);
    }
  }
  // The quick look may say yes too often, which costs only a scan, but a wrong no would lose a
  // reference. Here the extension differs in case, so it can say no.
  EXPECT_FALSE(may_name_target("<img src='img/logo.PNG'>", target));
  // SCSS writes a partial without underscore and extension, so "vars" has to be enough for
  // _vars.scss.
  EXPECT_TRUE(may_name_target("@use 'vars'", ReferenceTarget{{}, "_vars.scss", "_x.scss"}));
}

}  // namespace
}  // namespace qb
