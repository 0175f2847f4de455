/*
 * Runs small pages through the tag scanner, the stylesheet link finder built on its tags, and the
 * add_link command. The first two are compared as plain text or lists of hrefs, the command by its
 * whole JSON reply. Scanned attribute values point into the page text, so the tests keep that
 * string alive while they use the tags.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "project/html_tags.h"
#include "scan_support.h"

namespace qb {
namespace {

// Tags written compactly: `name(attr="value" bare)`, end tags with a leading
// `/`, joined by spaces.
std::string render(const std::vector<HtmlTag>& tags) {
  std::string out;
  for (const HtmlTag& tag : tags) {
    if (!out.empty()) out += ' ';
    if (tag.closing) out += '/';
    out += tag.name;
    // A tag without attributes gets no parentheses, so `<br/>` is written as just `br`.
    if (tag.attributes.empty()) continue;
    out += '(';
    for (std::size_t i = 0; i < tag.attributes.size(); ++i) {
      const HtmlAttribute& a = tag.attributes[i];
      if (i) out += ' ';
      out += a.name;
      // A bare attribute prints its name alone, which keeps it apart from one with an empty value,
      // printed as `=""`. Double quotes are used whatever the page had, so the quoting style of
      // the source does not show.
      if (a.has_value) out += "=\"" + std::string(a.value) + "\"";
    }
    out += ')';
  }
  return out;
}

struct ScanCase {
  // Becomes part of the test's name, so it must be unique in its table and hold only letters,
  // digits and underscores.
  const char* name;
  const char* html;
  const char* tags;
};

class TagScanner : public ::testing::TestWithParam<ScanCase> {};

TEST_P(TagScanner, FindsTheTags) {
  // Held in a named string rather than passed as a temporary, since the tags refer to its bytes
  // until render has copied them.
  const std::string html = GetParam().html;
  EXPECT_EQ(render(html_scan_open(html)), GetParam().tags) << html;
}

// Script, style and title contents yield no tags until their own end tag, so the `</div>` inside
// the script is passed over. Where a tag, comment or raw text is cut off, the tags before it are
// still reported. A `<` that starts no tag is text: in `a<<b>` the second one opens `b`.
INSTANTIATE_TEST_SUITE_P(
    Cases, TagScanner,
    ::testing::Values(
        ScanCase{"names_fold_values_do_not", "<P CLASS=Intro>", R"(p(class="Intro"))"},
        ScanCase{"space_around_equals", R"(<a href = "x y">)", R"(a(href="x y"))"},
        ScanCase{"quote_then_bare_name", "<a title='it''s'>", R"(a(title="it" 's'))"},
        ScanCase{"bare_attribute", "<input disabled value=5>", R"(input(disabled value="5"))"},
        ScanCase{"self_closing_slash_skipped", "<br/><img src=a.png />", R"(br img(src="a.png"))"},
        ScanCase{"unquoted_keeps_slash", "<a href=a/b.css>", R"(a(href="a/b.css"))"},
        ScanCase{"name_may_start_with_equals", "<a =x>", "a(=x)"},
        ScanCase{"repeated_attributes_kept", "<a x=1 X=2>", R"(a(x="1" x="2"))"},
        ScanCase{"script_is_raw_text", R"(<script>if (a<b) x = "</div>";</script><p>)", "script /script p"},
        ScanCase{"raw_text_end_ignores_case", "<TITLE>a <b> c</Title><i>", "title /title i"},
        ScanCase{"unclosed_style_ends_scan", "<p><style>a { } <b>", "p style"},
        ScanCase{"comment_hides_link", "<!-- <link rel=stylesheet href=a.css> --><b>", "b"},
        ScanCase{"short_comments_close", "<!--><i><!---><b>", "i b"},
        ScanCase{"unclosed_comment_ends_scan", "<i><!-- <b>", "i"},
        ScanCase{"doctype_recorded_others_skipped", R"(<!DOCTYPE html><!ELEMENT x><?xml version="1.0"?><p>)",
                 "!doctype p"},
        ScanCase{"unclosed_declaration_ends_scan", "<p><!doctype", "p"},
        ScanCase{"plain_text_lt", "< p><3</ p>a<<b>", "b"},
        ScanCase{"lt_at_end", "<p>x<", "p"},
        ScanCase{"cut_off_tag_dropped", "<p><a href=x", "p"},
        ScanCase{"cut_off_after_equals", "<p><a href= ", "p"},
        ScanCase{"unclosed_quote_drops_tag", R"(<p><a href="x><b>)", "p"},
        ScanCase{"quote_as_last_byte", R"(<p><a href=")", "p"},
        ScanCase{"end_tag_with_attributes", "</div class=x>", R"(/div(class="x"))"},
        ScanCase{"empty_text", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TagScanner, OffsetsAreThoseOfThePageText) {
  const std::string html = "ab<p id='q'>c</P>";
  const auto tags = html_scan_open(html);
  ASSERT_EQ(tags.size(), 2u);
  // The `<` of the first tag is at 2 and its `>` at 11, so `end` is 12, one past the `>`. The
  // value `q` sits at 9, after the opening quote.
  EXPECT_EQ(tags[0].start, 2u);
  EXPECT_EQ(tags[0].end, 12u);
  EXPECT_EQ(tags[0].attributes[0].value.data() - html.data(), 9);
  EXPECT_EQ(tags[1].start, 13u);
  EXPECT_EQ(tags[1].end, html.size());
  EXPECT_TRUE(tags[1].closing);
  EXPECT_EQ(attribute_value(tags[0], "id"), "q");
  // A missing attribute answers nullopt, not an empty string, so callers can tell it from
  // `class=""`.
  EXPECT_EQ(attribute_value(tags[0], "class"), std::nullopt);
}

struct LinkCase {
  const char* name;
  const char* html;
  std::vector<std::string> hrefs;
};

class StyleLinks : public ::testing::TestWithParam<LinkCase> {};

TEST_P(StyleLinks, YieldsTheHrefs) {
  const std::string html = GetParam().html;
  const auto tags = html_scan_open(html);
  std::vector<std::string> hrefs;
  // Each href is copied into a string of its own, so the comparison works on owned text.
  for (auto href : linked_stylesheets(tags)) hrefs.emplace_back(href);
  EXPECT_EQ(hrefs, GetParam().hrefs);
}

// The word stylesheet must be a whole token of rel, in any case, so `stylesheets` does not count.
// An empty href is still yielded, but a missing one is not. With two hrefs on one link the first
// is taken, f.css and not g.css, and the last case also breaks a tag across lines.
INSTANTIATE_TEST_SUITE_P(
    Cases, StyleLinks,
    ::testing::Values(LinkCase{"plain", R"(<link rel="stylesheet" href="a.css">)", {"a.css"}},
                      LinkCase{"token_among_others", R"(<LINK REL="Alternate StyleSheet" HREF=b.css>)", {"b.css"}},
                      LinkCase{"not_a_whole_token", R"(<link rel="stylesheets" href="c.css">)", {}},
                      LinkCase{"no_rel", R"(<link href="d.css">)", {}},
                      LinkCase{"no_href", R"(<link rel=stylesheet>)", {}},
                      LinkCase{"empty_href", R"(<link rel=stylesheet href="">)", {""}},
                      LinkCase{"end_tag", R"(</link rel=stylesheet href=e.css>)", {}},
                      LinkCase{"first_href_wins_in_order", R"(<link rel=stylesheet href=f.css href=g.css><link
                               rel=stylesheet href=h.css>)",
                               {"f.css", "h.css"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct AddLinkCase {
  const char* name;
  const char* html;
  const char* css;
  // The complete reply as JSON text, or `null` when the page already links the file and no line is
  // to be added.
  const char* reply;
};

class AddLink : public ::testing::TestWithParam<AddLinkCase> {};

TEST_P(AddLink, PlacesTheLinkLine) {
  App app;
  const auto answer = scan_test::call(app, "add_link", {{"html", GetParam().html}, {"cssFile", GetParam().css}});
  ASSERT_TRUE(answer.ok);
  EXPECT_EQ(dump_json(answer.value), GetParam().reply);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddLink,
    ::testing::Values(
        AddLinkCase{"already_linked_ignoring_case_and_dot_slash", R"(<link rel="stylesheet" href=" ./style.css?v=1">)",
                    "Style.css", "null"},
        AddLinkCase{"other_file_linked", R"(<head><link rel="stylesheet" href="a.css"></head>)", "b.css",
                    R"({"line":0,"text":"  <link rel=\"stylesheet\" href=\"b.css\">"})"},
        AddLinkCase{"above_indented_head_end", "<html>\n  <head>\n    <title>x</title>\n  </head>\n<body>\n",
                    "style.css", R"({"line":3,"text":"    <link rel=\"stylesheet\" href=\"style.css\">"})"},
        AddLinkCase{"one_line_page", "<html><head></head><body><p>hi</p></body></html>", "s.css",
                    R"({"line":0,"text":"  <link rel=\"stylesheet\" href=\"s.css\">"})"},
        AddLinkCase{"head_end_in_comment_does_not_count", "<!-- </head> -->\n\t<body>\n", "s.css",
                    R"({"line":1,"text":"\t<link rel=\"stylesheet\" href=\"s.css\">"})"},
        AddLinkCase{"after_doctype_line", "<!doctype html>\n<p>hi</p>\n", "s.css",
                    R"({"line":1,"text":"<link rel=\"stylesheet\" href=\"s.css\">"})"},
        AddLinkCase{"after_multi_line_doctype", "<!DOCTYPE\nhtml>\n<p>", "s.css",
                    R"({"line":2,"text":"<link rel=\"stylesheet\" href=\"s.css\">"})"},
        AddLinkCase{"empty_page", "", "s.css", R"({"line":0,"text":"<link rel=\"stylesheet\" href=\"s.css\">"})"},
        AddLinkCase{"unicode_case", R"(<link rel=stylesheet href="ÄPFEL.css">)", "äpfel.css", "null"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qb
