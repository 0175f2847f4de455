/*
 * Covers how the preview scheme turns a raw request path into an answer: from unsaved buffers,
 * help topics, built-in fonts or files under an allowed root. The fixture lays out a site folder
 * next to an outside folder and allows only the site, then the tests change state through the same
 * commands as the app and call answer_preview directly. Pages are compared byte for byte with the
 * fonts and helper script put in. The last tests cover the request trace and the path decoding
 * that comes before routing.
 */
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "allowed_roots.h"
#include "app.h"
#include "content/catalogues.h"
#include "content/help.h"
#include "preview/support/preview_support.h"
#include "preview_answers.h"
#include "preview_fonts.h"
#include "preview_request.h"
#include "project/pictures.h"
#include "support/dispatch_call.h"
#include "support/temp_folder.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using testing::body_of;
using testing::header_names;
using testing::header_of;
using testing::kNonce;
using testing::reply;

class PreviewRequests : public ::testing::Test {
 protected:
  // The fifo made here has no writer, so a plain blocking open of it for reading would hang the
  // test instead of failing it.
  void SetUp() override {
    // Pages carry the session token as their script nonce, so a fixed token makes whole bodies
    // comparable.
    app.state.session_token = kNonce;
    folder.write("site/index.html", "<!doctype html>\n<p>disk</p>\n");
    folder.write("site/in/secret.txt", "inside");
    folder.write("outside/secret.txt", "OUTSIDE");
    folder.write("site/100%.html", "<p>percent</p>");
    folder.write("site/style.css", "p{color:red}");
    // The length is given because the bytes hold NULs: a two-byte mark, then four UTF-16
    // little-endian units for "<p>é", 10 bytes in all. A plain literal would end at the first NUL.
    folder.write("site/utf16.html", std::string("\xFF\xFE<\0p\0>\0\xE9\0", 10));
    folder.write("site/photo.png", "\x89PNG not really");
    // A relative link target is resolved from the link's own folder, so site/out leads to the
    // outside folder beside site.
    fs::create_directory_symlink("../outside", folder / "site/out");
    ::mkfifo((folder / "site/pipe.txt").c_str(), 0600);
    // Only site becomes a root. Its sibling outside is readable on disk, so a 404 for it comes
    // from the root check.
    reply(app, "add_root", {{"folder", site()}});
  }

  std::string site() const { return (folder / "site").string(); }
  std::string at(std::string_view rel) const { return (folder / rel).string(); }
  SchemeAnswer get(const std::string& raw) { return answer_preview(app.state, raw); }

  testing::TempFolder folder;
  App app;
};

// The expected page: fonts and then the helper script go right after the doctype, or at the very
// start when there is none.
std::string injected(std::string_view doctype, std::string_view rest) {
  return std::string(doctype) + std::string(font_faces()) + "<script nonce=\"" + kNonce + "\">" +
         std::string(page_helper()) + "</script>" + std::string(rest);
}

// The rows have three outcomes: a 200 with an exact body, a 404 without a type for the empty
// answer, and a 404 with the HTML type for the page that says the file does not exist yet. A path
// that ends as HTML gets that page, but encoded dots, a NUL or a link leading out give the empty
// one.
TEST_F(PreviewRequests, RawPathsToAnswers) {
  struct Case {
    const char* name;
    std::string raw;
    int status;
    std::string body;  // "" with status 404: the empty answer
    std::string type;
  };
  // Since top has its own leading slash, putting "/" before it doubles the slash, and substr(1)
  // drops it where the row writes both slashes itself.
  const std::string top = folder.path().string();  // starts with '/'
  const Case cases[] = {
      {"page_from_disk", at("site/index.html"), 200, injected("<!doctype html>", "\n<p>disk</p>\n"),
       "text/html; charset=utf-8"},
      {"query_free_style", at("site/style.css"), 200, "p{color:red}", "text/css; charset=utf-8"},
      {"encoded_dots", at("site/a%2F..%2F..%2Foutside%2Fsecret.txt"), 404, "", ""},
      {"encoded_dot_segment", at("site/%2E%2E/outside/secret.txt"), 404, "", ""},
      {"link_leading_out", at("site/out/secret.txt"), 404, "", ""},
      {"outside_with_doubled_slashes", "/" + top + "//outside//secret.txt", 404, "", ""},
      {"doubled_slashes_inside", "//" + top.substr(1) + "//site//in//secret.txt", 200, "inside",
       "text/plain; charset=utf-8"},
      {"nul_after_decoding", at("site/index.html%00.txt"), 404, "", ""},
      {"fifo", at("site/pipe.txt"), 404, "", ""},
      {"folder", at("site/in"), 404, "", ""},
      {"missing_style", at("site/gone.css"), 404, "", ""},
      {"percent_without_hex", at("site/100%.html"), 200, injected("", "<p>percent</p>"), "text/html; charset=utf-8"},
      {"utf16_as_utf8", at("site/utf16.html"), 200, injected("", "<p>\xC3\xA9"), "text/html; charset=utf-8"},
      {"unsaved_without_buffer", "/__new/p3/index.html", 404, "", "text/html; charset=utf-8"},
      {"dot_dot_segment", "/__newer/../site/index.html", 404, "", "text/html; charset=utf-8"},
      {"reserved_word_alone_is_relative", "/__help", 404, "", ""},
      {"unknown_font_case", "/__fonts/Anton.woff2", 404, "", ""},
  };
  for (const auto& c : cases) {
    SchemeAnswer answer = get(c.raw);
    EXPECT_EQ(answer.status, c.status) << c.name;
    const std::string body = body_of(answer);
    if (c.status == 200 || !c.body.empty()) {
      EXPECT_EQ(body, c.body) << c.name;
    } else if (c.type.empty()) {
      EXPECT_EQ(body, "") << c.name;
      // The whole list of names is compared, so the empty answer may not gain a Content-Type or a
      // policy unnoticed.
      EXPECT_EQ(header_names(answer), std::vector<std::string>{"Cache-Control"}) << c.name;
    } else {
      EXPECT_NE(body.find("This page does not exist yet."), std::string::npos) << c.name;
    }
    if (!c.type.empty()) {
      EXPECT_EQ(header_of(answer, "Content-Type"), c.type) << c.name;
    }
  }
}

TEST_F(PreviewRequests, PageNoncesMatchTheirPolicy) {
  SchemeAnswer answer = get(at("site/index.html"));
  const std::string body = body_of(answer);
  const std::string policy = header_of(answer, "Content-Security-Policy");
  // 15 is the length of the searched text up to and including the opening quote, so open points at
  // the first character of the nonce, which runs to the next quote.
  const std::size_t open = body.find("<script nonce=\"") + 15;
  const std::string nonce = body.substr(open, body.find('"', open) - open);
  EXPECT_EQ(nonce, kNonce);
  EXPECT_NE(policy.find("'nonce-" + nonce + "'"), std::string::npos);
  // The fonts stand before the helper script in the page.
  EXPECT_LT(body.find("<style data-qb-fonts>"), body.find("<script nonce="));
}

TEST_F(PreviewRequests, FontsAreCachedAndShared) {
  SchemeAnswer answer = get("/__fonts/anton.woff2");
  EXPECT_EQ(answer.status, 200);
  // Browsers fetch fonts under the cross-origin rules, so the star lets a page of any origin use
  // them. The list is compared in order and in full, so an added header fails here.
  EXPECT_EQ(answer.headers, (std::vector<std::pair<std::string, std::string>>{
                                {"Content-Type", "font/woff2"}, {"Access-Control-Allow-Origin", "*"}}));
  EXPECT_EQ(body_of(answer), find_preview_font("anton.woff2")->bytes);
  // Every leading slash goes before the route is chosen.
  EXPECT_EQ(get("///__fonts/anton.woff2").status, 200);
}

TEST_F(PreviewRequests, BuffersComeBeforeTheDisk) {
  const std::string page = at("site/index.html");
  // The buffer has no doctype while the file on disk has one, so the injected text at the very
  // start also shows which of the two was served.
  reply(app, "set_buffers", {{"files", {{{"path", page}, {"text", "<p>buffer</p>"}}}}});
  SchemeAnswer answer = get(page);
  EXPECT_EQ(body_of(answer), injected("", "<p>buffer</p>"));

  // A text buffer shadows a picture buffer of the same path.
  reply(app, "set_buffers", {{"files", {{{"path", "__new/p1/sun.jpg"}, {"picture", true}}}}});
  SchemeAnswer picture = get("/__new/p1/sun.jpg");
  EXPECT_EQ(picture.status, 200);
  EXPECT_EQ(header_of(picture, "Content-Type"), "image/jpeg");
  const auto sun = picture_bytes("sun.jpg", {});
  ASSERT_TRUE(sun);
  // The run's own bytes, not a copy.
  EXPECT_EQ(std::get<std::string_view>(picture.body).data(), reinterpret_cast<const char*>(sun->data()));
  // The other form of an entry, a pair of path and text. Json::array is spelled out because nested
  // braces around two strings would become an object with the path as its key.
  reply(app, "set_buffers", {{"files", Json::array({Json::array({"__new/p1/sun.jpg", "text now"})})}});
  EXPECT_EQ(body_of(picture = get("/__new/p1/sun.jpg")), "text now");

  // The list also names a path that was never set, which must not keep the other two from being
  // dropped.
  reply(app, "drop_buffers", {{"paths", {page, "__new/p1/sun.jpg", "never-set"}}});
  EXPECT_EQ(body_of(answer = get(page)), injected("<!doctype html>", "\n<p>disk</p>\n"));
  EXPECT_EQ(get("/__new/p1/sun.jpg").status, 404);  // dropped from both
}

TEST_F(PreviewRequests, HelpResultFilesFromTheirTopics) {
  // The expected bytes are taken from the loaded help itself, so the test follows the help text
  // when it changes.
  const auto& help = load_help();
  ASSERT_TRUE(help.document) << help.failure;
  const nlohmann::json* links = find_topic(*help.document, "links");
  ASSERT_NE(links, nullptr);
  std::string code;
  for (const auto& file : links->at("files"))
    if (file.at("name") == "page-two.html") code = file.at("code").get<std::string>();
  // Without this check a renamed file would leave code empty and the comparison below would blame
  // the wrong thing.
  ASSERT_FALSE(code.empty());

  SchemeAnswer page = get("/__help/links/page-two.html");
  EXPECT_EQ(page.status, 200);
  const std::size_t at = find_injection_point(code);
  // Fonts, but no helper: a result frame has nothing to talk to.
  EXPECT_EQ(body_of(page), code.substr(0, at) + std::string(font_faces()) + code.substr(at));
  EXPECT_EQ(header_of(page, "Content-Security-Policy"), page_policy(kNonce));

  SchemeAnswer picture = get("/__help/pictures/saturn.jpg");
  EXPECT_EQ(picture.status, 200);
  EXPECT_EQ(header_of(picture, "Content-Type"), "image/jpeg");
  const auto saturn = picture_bytes("saturn.jpg", {});
  ASSERT_TRUE(saturn);
  EXPECT_EQ(body_of(picture), std::string(reinterpret_cast<const char*>(saturn->data()), saturn->size()));

  // Each path fails at another step: an unknown file, an unknown topic, no file part, an empty
  // file name, and a name that differs only in case.
  for (const char* raw : {"/__help/links/missing.html", "/__help/no-such-topic/my-page.html", "/__help/links",
                          "/__help/links/", "/__help/pictures/SATURN.jpg"}) {
    SchemeAnswer answer = get(raw);
    EXPECT_EQ(answer.status, 404) << raw;
    EXPECT_EQ(body_of(answer), "") << raw;
    EXPECT_EQ(header_names(answer), std::vector<std::string>{"Cache-Control"}) << raw;
  }
}

TEST_F(PreviewRequests, ARemovedRootServesNothing) {
  // The root was added without the trailing slash and is removed with one, so both spellings must
  // mean the same folder. The page itself is still on disk.
  reply(app, "remove_root", {{"folder", site() + "/"}});
  SchemeAnswer answer = get(at("site/index.html"));
  EXPECT_EQ(answer.status, 404);
  EXPECT_NE(body_of(answer).find("Check the file name in your link: index.html</p>"), std::string::npos);
}

TEST_F(PreviewRequests, PicturesAndLargeFilesAreStreamed) {
  folder.sparse("site/movie.mp4", 6'000'000);
  // One byte more than 5 MiB (5 × 1,048,576 = 5,242,880). The small text files above come back
  // correctly whatever their body kind, but this one must be a FileBody, as must the tiny picture.
  folder.sparse("site/big.txt", 5'242'881);
  for (const char* name : {"site/photo.png", "site/movie.mp4", "site/big.txt"}) {
    SchemeAnswer answer = get(at(name));
    EXPECT_EQ(answer.status, 200) << name;
    // Stops here on another kind of body, since std::get would throw. The length is checked before
    // body_of reads the descriptor to its end and closes it.
    ASSERT_TRUE(std::holds_alternative<FileBody>(answer.body)) << name;
    EXPECT_EQ(std::get<FileBody>(answer.body).length, fs::file_size(at(name))) << name;
    EXPECT_EQ(body_of(answer), testing::read_bytes(at(name))) << name;
    EXPECT_EQ(header_of(answer, "Cache-Control"), "no-store") << name;
  }
}

// One thread keeps turning the link between in and outside while this one asks for the file behind
// it. A check of the path followed by a separate open could be caught between the two, so a 404 is
// accepted at any time but the outside bytes are not.
TEST_F(PreviewRequests, ALinkFlippedOutsideNeverServesTheOutside) {
  const fs::path link = folder / "site/link";
  fs::create_directory_symlink("in", link);
  std::atomic<bool> done{false};
  std::thread flipper([&] {
    const fs::path spare = folder / "site/link.new";
    for (int i = 0; i < 10'000; ++i) {
      // Even steps point outside and odd ones inside. The new link is made under a spare name
      // because creating one over an existing name fails.
      fs::create_directory_symlink(i % 2 ? "in" : "../outside", spare);
      fs::rename(spare, link);  // replaces the link in one step
    }
    done = true;
  });
  int served = 0;
  while (!done) {
    SchemeAnswer answer = get(at("site/link/secret.txt"));
    const std::string body = body_of(answer);
    ASSERT_NE(body, "OUTSIDE");
    if (answer.status == 200) {
      EXPECT_EQ(body, "inside");
      ++served;
    }
  }
  flipper.join();
  // How often the inside file was served depends on thread timing, so the count is recorded and
  // not checked.
  RecordProperty("served_inside", served);
}

TEST_F(PreviewRequests, TestRunsTraceRequestsAndAnswers) {
  trace_preview_request(app.state, "preview://localhost/a.html");
  EXPECT_TRUE(app.state.preview_trace.lock()->empty());  // not a test run

  app.state.launch.smoke_test = true;
  // This call adds no trace line, as the size of 2 below shows: noting requests and answers is up
  // to the caller.
  SchemeAnswer answer = get(at("site/style.css"));
  trace_preview_request(app.state, "preview://localhost/x.css?v=2");
  trace_preview_answer(app.state, answer, "preview://localhost/x.css?v=2");
  {
    // The block ends the lock on the trace before the loop below adds more lines to it.
    auto trace = app.state.preview_trace.lock();
    ASSERT_EQ(trace->size(), 2u);
    const std::string& req = trace->at(0);
    const std::string& done = trace->at(1);
    EXPECT_TRUE(req.ends_with(" req preview://localhost/x.css?v=2")) << req;
    // 12 is the body's length, "p{color:red}".
    EXPECT_TRUE(done.ends_with(" answer 200 12 bytes preview://localhost/x.css?v=2")) << done;
    EXPECT_GT(std::stoull(req.substr(0, req.find(' '))), 1'600'000'000'000ull);
  }
  for (int i = 0; i < 3'005; ++i) trace_preview_request(app.state, "r" + std::to_string(i));
  auto trace = app.state.preview_trace.lock();
  // 2 + 3,005 lines make 3,007, so the oldest 7 are gone: the two from above and r0 to r4. That
  // leaves r5 in front.
  EXPECT_EQ(trace->size(), 3'000u);
  EXPECT_TRUE(trace->front().ends_with(" req r5"));
  EXPECT_TRUE(trace->back().ends_with(" req r3004"));
}

TEST(PreviewRelativePath, DecodedOnceAndOneSlashKept) {
  struct Case {
    const char* raw;
    std::optional<std::string> relative;
  };
  // Decoding comes before the slashes are reduced: "/%2F%2Fetc" becomes "///etc" and then "/etc".
  // Slashes further in stay doubled. The leading slash goes entirely before __new/, __fonts/ and
  // __help/, but "__newer" is an ordinary name and keeps it. Broken escapes stay as written, a
  // byte that is not UTF-8 becomes U+FFFD, and a NUL gives no path at all.
  const Case cases[] = {
      {"/home/ana/site/index.html", "/home/ana/site/index.html"},
      {"//home//a.html", "/home//a.html"},
      {"", "/"},
      {"/", "/"},
      {"/__new/p3/index.html", "__new/p3/index.html"},
      {"///__fonts/anton.woff2", "__fonts/anton.woff2"},
      {"/__help/t/a.html", "__help/t/a.html"},
      {"/__newer/a.html", "/__newer/a.html"},
      {"/%2F%2Fetc/a%20b.html", "/etc/a b.html"},
      {"/a%252F.html", "/a%2F.html"},  // once, not twice
      {"/100%.html", "/100%.html"},
      {"/a%4", "/a%4"},
      {"/a%zz", "/a%zz"},
      {"/caf%C3%A9.html", "/caf\xC3\xA9.html"},
      {"/bad%FF.html", "/bad\xEF\xBF\xBD.html"},
      {"/a.html%00.txt", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(preview_relative_path(c.raw), c.relative) << c.raw;
}

}  // namespace
}  // namespace qb
