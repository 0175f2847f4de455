/*
 * Checks the bytes and headers the preview answers with. For a page, the scanner finds the spot
 * after a leading doctype, the fonts and the helper script go in there, and a refresh keyword in
 * the markup is changed; other files pass through with a stricter policy. The tests build answers
 * from a body, a file name and a fixed nonce, so whole bodies and policies can be compared
 * exactly. The last tests look at the compiled-in fonts and helper themselves, whose names, order
 * and sizes are pinned.
 */
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "preview/support/preview_support.h"
#include "preview_answers.h"
#include "preview_fonts.h"

namespace qb {
namespace {

using testing::body_of;
using testing::header_names;
using testing::header_of;
using testing::kNonce;

TEST(InjectionPoint, AfterALeadingDoctypeElseAtTheStart) {
  struct Case {
    const char* name;
    std::string page;
    // The byte offset at which markup is to be inserted, with a byte order mark counted in.
    std::size_t at;
  };
  const std::string bom = "\xEF\xBB\xBF";
  // Whitespace and comments before the doctype are skipped: 10 bytes of comment, 3 of blank space
  // and 15 of doctype give 28. If no complete doctype follows, the scan falls back to the start of
  // the page, which is 3 behind a full byte order mark and 0 otherwise. Two bytes of a mark do not
  // count as one.
  const Case cases[] = {
      {"upper_doctype", "<!DOCTYPE html><html>", 15},
      {"comment_and_blank_lines_first", "<!-- a -->\n\n\t<!doctype html>\n<html>", 28},
      {"two_comments", "<!--a--><!--b--><!doctype html>", 31},
      {"self_closing_comment", "<!--><!doctype html>", 20},
      {"no_doctype", "<html><body>", 0},
      {"bom_no_doctype", bom + "<html>", 3},
      {"bom_doctype", bom + "<!doctype html><p>", 18},
      {"unclosed_comment", bom + "<!-- never closed <!doctype html>", 3},
      {"doctype_without_close", "<!doctype html", 0},
      {"short_tail", "  <!docty", 0},
      {"empty", "", 0},
      {"bom_only_two_bytes", "\xEF\xBB", 0},
      {"text_before_doctype", "hi<!doctype html>", 0},
      {"form_feed_and_cr", "\f\r\n<!doctype html>x", 18},
  };
  for (const auto& c : cases) EXPECT_EQ(find_injection_point(c.page), c.at) << c.name;
}

// Leading comments end where the browser ends them; markup put after a
// doctype the browser reads as inside a comment (or after a comment closed
// in a way the scanner missed) would show as text, or the page as nothing.
TEST(InjectionPoint, CommentsEndAsTheBrowserEndsThem) {
  struct Case {
    const char* name;
    std::string page;
    std::size_t at;
  };
  // "--!>" ends a comment just as "-->" does: 9 bytes of comment and 15 of doctype give 24. Right
  // after the opening it does not: "<!--!>" runs on to the next "-->", over the first doctype, so
  // the place is 6 + 15 + 3 + 15 = 39. In the plaintext row the comment ends early and a tag
  // follows, so the later doctype must not be found and the answer is 0.
  const Case cases[] = {
      {"bang_close_then_plaintext", "<!--x--!><plaintext><!-- --><!doctype html><p>", 0},
      {"bang_close_then_doctype", "<!--x--!><!doctype html><p>", 24},
      {"empty_comment", "<!--><!doctype html>", 20},
      {"dash_comment", "<!---><!doctype html>", 21},
      {"two_dash_comment", "<!----><!doctype html>", 22},
      {"many_dashes_before_close", "<!-- a ----><!doctype html>", 27},
      {"bang_close_with_dashes", "<!-- a ---!><!doctype html>", 27},
      {"bang_right_after_open_does_not_close", "<!--!><!doctype html>--><!doctype html>", 39},
      {"bang_without_close", "<!-- --! --><!doctype html>", 27},
      {"bang_dash_then_close", "<!-- --!--><!doctype html>", 26},
      {"dash_close_inside_text", "<!-- a -> b --><!doctype html>", 30},
      {"nested_open", "<!-- <!-- --><!doctype html>", 28},
      {"unclosed_after_bang", "<!-- --! never closed <!doctype html>", 0},
      {"bang_close_as_the_only_close", "<!----!><!doctype html>", 23},
  };
  for (const auto& c : cases) EXPECT_EQ(find_injection_point(c.page), c.at) << c.name;
}

// A page's own refresh would reload the frame on its clock: its keyword is
// served disarmed, and not one other byte of the page changes.
TEST(PageAnswer, APageRefreshIsServedDisarmedAndNothingElseChanges) {
  struct Case {
    const char* name;
    std::string page;
    std::string served;  // the page as served, before the fonts and the helper go in
  };
  const std::string head = "<!doctype html><html><head>";
  // The prefix x-qb- goes right before the keyword, whose letter case and quotes stay as written.
  // Of a repeated attribute only the first is changed, because HTML parsers ignore the later ones.
  // A keyword with a space in it is not an exact match, and text inside a script, a comment or a
  // paragraph is no tag, so these rows come out as they went in.
  const Case cases[] = {
      {"quoted", head + "<meta http-equiv=\"refresh\" content=\"0\">", head + "<meta http-equiv=\"x-qb-refresh\" content=\"0\">"},
      {"single_quoted_upper", head + "<META HTTP-EQUIV='Refresh' CONTENT='5;url=b.html'>",
       head + "<META HTTP-EQUIV='x-qb-Refresh' CONTENT='5;url=b.html'>"},
      {"unquoted_two", head + "<meta content=0 http-equiv=refresh><meta http-equiv=REFRESH content=1>",
       head + "<meta content=0 http-equiv=x-qb-refresh><meta http-equiv=x-qb-REFRESH content=1>"},
      {"no_doctype", "<meta http-equiv=\"refresh\" content=\"0\"><p>", "<meta http-equiv=\"x-qb-refresh\" content=\"0\"><p>"},
      {"first_of_repeated_wins", head + "<meta http-equiv=\"refresh\" http-equiv=\"refresh\">",
       head + "<meta http-equiv=\"x-qb-refresh\" http-equiv=\"refresh\">"},
      {"other_keyword", head + "<meta http-equiv=\"content-type\" content=\"text/html\">",
       head + "<meta http-equiv=\"content-type\" content=\"text/html\">"},
      {"padded_keyword_is_no_refresh", head + "<meta http-equiv=\" refresh\" content=\"0\">",
       head + "<meta http-equiv=\" refresh\" content=\"0\">"},
      {"in_a_script", head + "<script>s = '<meta http-equiv=\"refresh\" content=\"0\">';</script>",
       head + "<script>s = '<meta http-equiv=\"refresh\" content=\"0\">';</script>"},
      {"in_a_comment", head + "<!-- <meta http-equiv=refresh content=0> -->", head + "<!-- <meta http-equiv=refresh content=0> -->"},
      {"in_text", head + "<p>http-equiv=refresh</p>", head + "<p>http-equiv=refresh</p>"},
  };
  // Goes through the whole answer, so the returned body has the fonts and the helper in it.
  auto served_body = [](const std::string& page, const char* name) {
    SchemeAnswer answer = answer_text(page, name, kNonce);
    return body_of(answer);
  };
  for (const auto& c : cases) {
    const std::string body = served_body(c.page, "index.html");
    // Both sides are served, so the inserted parts cancel out. It also shows that serving an
    // already changed page changes nothing more: x-qb-refresh does not get a second prefix.
    EXPECT_EQ(body, served_body(c.served, "index.html")) << c.name;
    // Two served bodies could be wrong in the same way, so the body is also held against the plain
    // expected text: everything before the insertion point must open it and everything after must
    // close it.
    const std::size_t at = find_injection_point(c.served);
    EXPECT_EQ(body.substr(0, at), c.served.substr(0, at)) << c.name;
    EXPECT_TRUE(body.ends_with(c.served.substr(at))) << c.name;
  }
  // Only pages: a text file is served as it is.
  const std::string text = "<meta http-equiv=refresh content=0>";
  EXPECT_EQ(served_body(text, "notes.txt"), text);
}

TEST(Policies, NameThePreviewOriginAndNoBarePreviewSource) {
  // Scripts run only with the nonce. The policy for other files has no script-src, so scripts fall
  // under its default-src 'none', and it also leaves out https: sources.
  const std::string page = page_policy(kNonce);
  EXPECT_EQ(page,
            "default-src 'none'; img-src preview://localhost data: https:; media-src preview://localhost data: https:; "
            "font-src preview://localhost data: https:; style-src preview://localhost 'unsafe-inline' https:; "
            "script-src 'nonce-0123456789abcdef0123456789abcdef'; base-uri preview://localhost; form-action 'none'");
  EXPECT_EQ(other_policy(),
            "default-src 'none'; img-src preview://localhost data:; style-src preview://localhost 'unsafe-inline'; "
            "font-src preview://localhost data:");
  for (const std::string& policy : {page, std::string(other_policy())}) {
    for (std::size_t at = policy.find("preview:"); at != std::string::npos; at = policy.find("preview:", at + 1))
      EXPECT_EQ(policy.compare(at, 19, "preview://localhost"), 0) << policy;
  }
  // One pass: the origin written in holds the word again.
  EXPECT_EQ(with_preview_origin("preview: preview:x"), "preview://localhost preview://localhostx");
}

TEST(PageAnswers, FontsThenScriptAfterTheDoctypeWithThePolicyNonce) {
  SchemeAnswer answer = answer_text("<!DOCTYPE html><p>hi</p>", "index.html", kNonce);
  // The nonce in the tag must be the one in the policy header, or the browser will not run the
  // helper.
  const std::string expected = "<!DOCTYPE html>" + std::string(font_faces()) + "<script nonce=\"" + kNonce + "\">" +
                               std::string(page_helper()) + "</script><p>hi</p>";
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(body_of(answer), expected);
  // Compared as a list, so the order of the headers is fixed too and an extra header fails.
  EXPECT_EQ(header_names(answer), (std::vector<std::string>{"Content-Type", "Cache-Control", "Content-Security-Policy"}));
  EXPECT_EQ(header_of(answer, "Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(header_of(answer, "Cache-Control"), "no-store");
  EXPECT_EQ(header_of(answer, "Content-Security-Policy"), page_policy(kNonce));

  // A Help result page: fonts, no script, still the page policy.
  SchemeAnswer help = answer_page("<p>x</p>", "a.HTM", kNonce, InjectHelper::No);
  // The page has no doctype, so the fonts stand at the very start. The name ends in .HTM, which
  // shows that page names are recognised in any letter case.
  EXPECT_EQ(body_of(help), std::string(font_faces()) + "<p>x</p>");
  EXPECT_EQ(header_of(help, "Content-Security-Policy"), page_policy(kNonce));
}

TEST(PageAnswers, TypesAndCharsetsByName) {
  struct Case {
    const char* name;
    const char* type;
  };
  // The text types carry a charset; the SVG picture and the unknown type do not.
  const Case cases[] = {
      {"notes.txt", "text/plain; charset=utf-8"},
      {"data.json", "application/json; charset=utf-8"},
      {"feed.xml", "application/xml; charset=utf-8"},
      {"style.css", "text/css; charset=utf-8"},
      {"app.js", "text/javascript; charset=utf-8"},
      {"icon.svg", "image/svg+xml"},
      {"blob.bin", "application/octet-stream"},
  };
  for (const auto& c : cases) {
    SchemeAnswer answer = answer_text("body", c.name, kNonce);
    EXPECT_EQ(header_of(answer, "Content-Type"), c.type) << c.name;
    EXPECT_EQ(body_of(answer), "body") << c.name;  // nothing injected into other files
    EXPECT_EQ(header_of(answer, "Content-Security-Policy"), other_policy()) << c.name;
    EXPECT_EQ(header_of(answer, "Cache-Control"), "no-store") << c.name;
  }
  // Raw bytes keep their type: an SVG picture is never decoded.
  SchemeAnswer svg = answer_file("<svg/>", "icon.svg", kNonce);
  EXPECT_EQ(header_of(svg, "Content-Type"), "image/svg+xml");
}

TEST(PageAnswers, UndecodableFilesAreServedAsTheyAre) {
  // A lone 0xE9 is é in Latin-1 but not valid UTF-8. The bytes go out untouched and the type
  // carries no charset, since utf-8 would be untrue.
  const std::string latin1 = "caf\xE9";
  SchemeAnswer text = answer_file(latin1, "old.txt", kNonce);
  EXPECT_EQ(body_of(text), latin1);
  EXPECT_EQ(header_of(text, "Content-Type"), "text/plain");
  // A little-endian byte order mark and "hi" in UTF-16. The lengths are given because the text
  // holds zero bytes. Unlike the Latin-1 file this one can be decoded, so it is served as an
  // ordinary page with fonts and helper, ending in a plain "hi".
  const std::string utf16 = std::string("\xFF\xFE", 2) + std::string("h\0i\0", 4);
  SchemeAnswer page = answer_file(utf16, "a.html", kNonce);
  EXPECT_EQ(body_of(page).substr(0, font_faces().size()), font_faces());
  EXPECT_TRUE(body_of(page).ends_with("</script>hi"));
}

TEST(NotFound, APageForPageNamesElseEmpty) {
  SchemeAnswer page = answer_not_found("a&b.html", kNonce);
  EXPECT_EQ(page.status, 404);
  const std::string body = body_of(page);
  // The file name is written into HTML, so its & has to be escaped; the case below adds quotes and
  // angle brackets, while an apostrophe stays as it is.
  EXPECT_TRUE(body.ends_with("Check the file name in your link: a&amp;b.html</p></body></html>\n")) << body;
  EXPECT_TRUE(body.starts_with("<!doctype html>" + std::string(font_faces()) + "<script nonce=\"" + kNonce + "\">"));
  const std::string head = body.substr(0, body.find("a&amp;b.html"));
  // The length of what was inserted: the fonts, the empty script tag, the nonce and the helper.
  // Taking it off the text before the file name leaves the page's own markup, pinned at 304 bytes,
  // so a change of wording there changes this number.
  const std::size_t injected = font_faces().size() + std::string("<script nonce=\"\"></script>").size() +
                               std::string(kNonce).size() + page_helper().size();
  EXPECT_EQ(head.size() - injected, 304u);
  EXPECT_EQ(header_of(page, "Content-Security-Policy"), page_policy(kNonce));

  SchemeAnswer quoted = answer_not_found("q\"<x>'.htm", kNonce);
  EXPECT_NE(body_of(quoted).find("q&quot;&lt;x&gt;'.htm</p>"), std::string::npos);

  // Taken by value because the elements of a braced list are const. Both answers carry
  // Cache-Control alone, without a type or a policy, and have no body.
  for (SchemeAnswer plain : {answer_not_found("a.css", kNonce), answer_plain_not_found()}) {
    EXPECT_EQ(plain.status, 404);
    EXPECT_EQ(plain.headers, (std::vector<std::pair<std::string, std::string>>{{"Cache-Control", "no-store"}}));
    EXPECT_EQ(body_of(plain), "");
  }
}

TEST(CompiledIn, FontsAndFontFacesNameEachOther) {
  const auto fonts = preview_fonts();
  ASSERT_EQ(fonts.size(), 41u);
  std::set<std::string_view> names;
  for (const auto& font : fonts) {
    // Each WOFF2 file opens with these four bytes.
    EXPECT_TRUE(font.bytes.starts_with("wOF2")) << font.name;
    // insert reports false in second when the name is already there, so a repeated name fails.
    EXPECT_TRUE(names.insert(font.name).second) << font.name;
    // Compares addresses: the lookup must return the table's own entry, not an equal copy. The
    // loop has to go by reference for this to hold.
    EXPECT_EQ(find_preview_font(font.name), &font);
  }
  // The order is not plain alphabetical: the qb- names stand between gelasio and jost-bold. A new
  // font has to go into the same place here and in the compiled table, and the count above changes
  // with it.
  const std::vector<std::string_view> order = {
      "anton", "archivo-black", "arimo", "barlow-medium", "baskervville", "belleza", "besley-650", "besley-900",
      "bodoni-moda-display", "bodoni-moda-text", "bungee-inline", "cabin", "cinzel-600", "cinzel-800",
      "comic-relief-bold", "comic-relief-regular", "fira-sans-bold", "fira-sans-regular", "gelasio",
      "qb-caption-sans-bold", "qb-caption-sans-regular", "qb-chalk", "qb-chancery", "qb-felt-hand", "qb-medieval",
      "qb-note-hand", "qb-plain-serif-bold", "qb-plain-serif-regular", "qb-slab-bold", "qb-slab-regular",
      "qb-tall-condensed-bold", "jost-bold", "jost-medium", "kameron", "libre-caslon-display", "noto-sans-mono",
      "nunito-extrabold", "nunito-sans-condensed", "nunito-sans", "sorts-mill-goudy", "source-serif-4"};
  ASSERT_EQ(order.size(), fonts.size());
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(fonts[i].name, std::string(order[i]) + ".woff2") << i;

  const auto rows = font_face_rows();
  // 46 rows over 41 files, so some files serve more than one face. The two checks below go both
  // ways: a row must name an existing font, and no font may be left without a row.
  ASSERT_EQ(rows.size(), 46u);
  std::set<std::string_view> used;
  for (const auto& row : rows) {
    EXPECT_TRUE(names.contains(row.file)) << row.file;
    used.insert(row.file);
  }
  EXPECT_EQ(used, names);

  const std::string_view faces = font_faces();
  // The exact size in bytes of the whole style element. A change to a family name, a weight range
  // or a file name that alters its length shows up here, even between the start and the end
  // compared below.
  EXPECT_EQ(faces.size(), 7757u);
  EXPECT_TRUE(faces.starts_with(
      "<style data-qb-fonts>@font-face{font-family:\"Avenir Next\";font-weight:200 900;font-style:normal;"
      "src:local(\"Avenir Next\"),url(preview://localhost/__fonts/nunito-sans.woff2) format(\"woff2\")}"));
  EXPECT_TRUE(faces.ends_with("kameron.woff2) format(\"woff2\")}</style>"));
}

TEST(CompiledIn, PageHelperCannotEndItsScriptOrOpenAComment) {
  std::string helper(page_helper());
  // Without this, an empty helper would pass both searches.
  ASSERT_FALSE(helper.empty());
  // Lower-cased because HTML matches tag names in any letter case. The cast to unsigned char is
  // needed since tolower is undefined for negative values, which bytes above 127 may be in a plain
  // char.
  for (char& c : helper) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(helper.find("</script"), std::string::npos);
  // Inside a script element "<!--" changes how the parser reads what follows, so that a later
  // "<script" could keep the real closing tag from ending the element.
  EXPECT_EQ(helper.find("<!--"), std::string::npos);
}

}  // namespace
}  // namespace qb
