/*
 * Drives log_error and write_log_file through the dispatcher and reads the resulting files back
 * from disk. The first command appends shortened entries to one growing log until it passes a size
 * limit, and the second writes a named file beside it. Each test gets fresh folders, so the log
 * starts absent and its expected text can be built up from nothing.
 */
#include "error_log.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "support/services.h"

namespace qb::testing {
namespace {

class ErrorLog : public FreshFolders {
 protected:
  std::filesystem::path errors_log() const { return logs() / "errors.log"; }
};

std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST_F(ErrorLog, EntriesAreTheFirst4000CharactersAndALineFeed) {
  struct Case {
    const char* name;
    std::string text;
    std::string entry;
  };
  // Length is counted in characters: 4000 of é are 8000 bytes and stay whole, while 4001 of ü lose
  // one complete character and not half of one.
  const Case cases[] = {
      {"long text is cut", repeat("x", 5000), repeat("x", 4000) + "\n"},
      {"characters, not bytes", repeat("é", 4000), repeat("é", 4000) + "\n"},
      {"cut between characters", repeat("ü", 4001), repeat("ü", 4000) + "\n"},
      {"four-byte characters", repeat("😀", 4002), repeat("😀", 4000) + "\n"},
      {"empty text", "", "\n"},
      {"stack of several lines", "2026-01-01T00:00:00.000Z error: a\n    at b", "2026-01-01T00:00:00.000Z error: a\n    at b\n"},
  };
  App app;  // no test switches: the log answers in every run
  std::string expected;
  for (const auto& c : cases) {
    EXPECT_EQ(reply(app, "log_error", Json{{"text", c.text}}), Json(nullptr)) << c.name;
    expected += c.entry;
    EXPECT_EQ(read_text(errors_log()), expected) << c.name;
  }
}

TEST_F(ErrorLog, NothingIsAddedOnceTheLogIsOverTheLimit) {
  App app;
  // The size is checked before an entry is added, and the limit itself is still allowed: a log of
  // exactly that size takes the 12 characters and the line feed, 13 bytes in all.
  write_text(errors_log(), std::string(kErrorsLogLimit, 'o'));
  reply(app, "log_error", Json{{"text", "at the limit"}});
  const std::string at_limit = read_text(errors_log());
  EXPECT_EQ(at_limit.size(), kErrorsLogLimit + 13);
  EXPECT_TRUE(at_limit.ends_with("at the limit\n"));

  // One byte more and the entry is dropped, yet the answer is still null, so the caller isn't
  // told.
  write_text(errors_log(), std::string(kErrorsLogLimit + 1, 'o'));
  EXPECT_EQ(reply(app, "log_error", Json{{"text", "past the limit"}}), Json(nullptr));
  EXPECT_EQ(read_text(errors_log()), std::string(kErrorsLogLimit + 1, 'o'));
}

TEST_F(ErrorLog, TheLogFolderIsMadeWithItsParents) {
  std::filesystem::remove_all(root() / "state");
  App app;
  reply(app, "log_error", Json{{"text", "first"}});
  EXPECT_EQ(read_text(errors_log()), "first\n");

  // Removed again so that write_log_file has to make the folders itself instead of finding those
  // log_error left.
  std::filesystem::remove_all(root() / "state");
  reply(app, "write_log_file", Json{{"name", "smoke-latest.json"}, {"text", "{}"}});
  EXPECT_EQ(read_text(logs() / "smoke-latest.json"), "{}");
}

TEST_F(ErrorLog, ReportFilesAreReplacedWhole) {
  App app;
  const Json first = reply(app, "write_log_file", Json{{"name", "smoke-latest.json"}, {"text", "{\n  \"a\": 1\n}"}});
  EXPECT_EQ(first.dump(), R"({"pid":)" + std::to_string(::getpid()) + R"(,"logDir":")" + logs().string() + R"("})");
  reply(app, "write_log_file", Json{{"name", "smoke-latest.json"}, {"text", "{}"}});
  EXPECT_EQ(read_text(logs() / "smoke-latest.json"), "{}");
}

TEST_F(ErrorLog, RefusedReportNamesWriteNothing) {
  App app;
  // The explicit length keeps the NUL inside the name; without it the string would end at a.
  for (const std::string& name : std::vector<std::string>{".hidden", "a/b.json", "a\\b.json", "", std::string("a\0b", 3), "../x.json"}) {
    EXPECT_EQ(reply(app, "write_log_file", Json{{"name", name}, {"text", "x"}}), Json(nullptr)) << name;
  }
  EXPECT_TRUE(std::filesystem::is_empty(logs()));  // made, but nothing in it
  EXPECT_FALSE(std::filesystem::exists(root() / "state" / "x.json"));
}

}  // namespace
}  // namespace qb::testing
