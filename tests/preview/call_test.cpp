/*
 * Runs the command runner as a separate process in its line mode and checks that scheme requests
 * and commands share one state. The test writes one JSON request per line to a file, reads the
 * answers back and parses them in order, so answer n belongs to line n. The order matters: the
 * root added by the first line is what lets the second be served.
 */
#include <cstdio>
#include <sstream>

#include <glib.h>
#include <gtest/gtest.h>

#include "json.h"
#include "support/temp_folder.h"

namespace qb {
namespace {

std::string run_lines(const testing::TempFolder& dir, const std::string& lines) {
  const auto input = dir.write("lines.txt", lines);
  // The config folder lies inside the test's own temp folder, so settings of the user running the
  // test stay out of the answers.
  const std::string command = "XDG_CONFIG_HOME=" + (dir / "config").string() + " " + QUILLBAY_CALL +
                              " --smoke-test --lines < " + input.string();
  FILE* out = ::popen(command.c_str(), "r");
  EXPECT_NE(out, nullptr);
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, n);
  // pclose waits for the process to end and gives its exit status, so it comes after the output
  // has been read to its end.
  EXPECT_EQ(::pclose(out), 0);
  return text;
}

std::string unbase64(const std::string& text) {
  gsize size = 0;
  guchar* bytes = g_base64_decode(text.c_str(), &size);
  // The size is passed along because decoded bytes may hold a NUL. The string copies them before
  // GLib's buffer is freed.
  std::string out(reinterpret_cast<const char*>(bytes), size);
  g_free(bytes);
  return out;
}

// The runner answers scheme requests from the same code and state as commands.
TEST(SchemeLines, ThroughTheCommandRunner) {
  testing::TempFolder dir;
  const auto style = dir.write("site/style.css", "p{}");
  const std::string site = (dir / "site").string();
  const std::string lines = "{\"cmd\":\"add_root\",\"args\":{\"folder\":\"" + site + "\"}}\n" +
                            "{\"preview\":\"" + style.string() + "\"}\n" +
                            "{\"preview\":\"/__fonts/Anton.woff2\"}\n" +
                            "{\"gallery\":\"/thumbs/Nope.jpg\"}\n" +
                            "{\"cmd\":\"test_preview_trace\"}\n";
  std::istringstream out(run_lines(dir, lines));
  std::vector<Json> answers;
  for (std::string line; std::getline(out, line);) answers.push_back(Json::parse(line));
  ASSERT_EQ(answers.size(), 5u);
  EXPECT_EQ(answers[0], Json::parse(R"({"ok":null})"));

  const Json& page = answers[1]["ok"];
  EXPECT_EQ(page["status"], 200);
  EXPECT_EQ(page["headers"][0], Json::array({"Content-Type", "text/css; charset=utf-8"}));
  EXPECT_EQ(page["headers"][1], Json::array({"Cache-Control", "no-store"}));
  EXPECT_EQ(unbase64(page["body"].get<std::string>()), "p{}");

  EXPECT_EQ(answers[2]["ok"], Json::parse(R"({"status":404,"headers":[["Cache-Control","no-store"]],"body":""})"));
  EXPECT_EQ(answers[3]["ok"], Json::parse(R"({"status":404,"headers":[],"body":""})"));

  const Json& trace = answers[4]["ok"];
  // Each preview request leaves a req line and an answer line: 0 and 1 for the style sheet, 2 and
  // 3 for the font. The commands and the gallery request add none.
  ASSERT_EQ(trace.size(), 4u);
  const std::string first = trace[0].get<std::string>();
  EXPECT_TRUE(first.ends_with(" req preview://localhost" + style.string())) << first;
  EXPECT_TRUE(trace[1].get<std::string>().ends_with(" answer 200 3 bytes preview://localhost" + style.string()));
  EXPECT_TRUE(trace[3].get<std::string>().ends_with(" answer 404 0 bytes preview://localhost/__fonts/Anton.woff2"));
}

}  // namespace
}  // namespace qb
