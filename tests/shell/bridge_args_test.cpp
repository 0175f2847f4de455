// What the dispatcher refuses before a body runs, beyond the argument types:
// a NUL inside a path argument, which would cut the path short at the system
// call. And the run's session token.
#include <gtest/gtest.h>

#include <set>

#include "app.h"
#include "dispatch/dispatcher.h"
#include "files/fingerprint.h"
#include "launch_flags.h"
#include "support/dispatch_call.h"

namespace {

using qb::testing::Answer;
using qb::testing::call;

const std::string kNul("a\0b", 3);

TEST(PathArguments, ANulInsideAPathIsRefusedBeforeTheBodyRuns) {
  qb::App app;
  app.state.launch = qb::parse_launch_flags({"quillbay", "--self-test"});
  struct Case {
    const char* name;
    qb::Json args;
    const char* key;
  };
  const Case cases[] = {
      {"test_read_bytes", {{"path", "/tmp/" + kNul}}, "path"},
      {"test_write_bytes", {{"path", "/tmp/" + kNul}, {"bytes", qb::Json::array()}}, "path"},
      {"test_move", {{"from", "/tmp/x"}, {"to", "/tmp/" + kNul}}, "to"},
      {"test_queue_open", {{"paths", {"/tmp/ok", "/tmp/" + kNul}}}, "paths"},
      {"file_name_free", {{"tabs", {kNul}}, {"file", "x.html"}}, "tabs"},
  };
  for (const auto& c : cases) {
    const Answer answer = call(app, c.name, c.args);
    EXPECT_FALSE(answer.ok) << c.name;
    EXPECT_EQ(answer.value, qb::Json("invalid args `" + std::string(c.key) + "` for command `" + c.name +
                                     "`: invalid value: a NUL character inside a path, expected a path without NUL"))
        << c.name;
  }
}

TEST(PathArguments, TextsThatAreNoPathsMayHoldANul) {
  qb::App app;
  const Answer answer = call(app, "check_name", {{"old", "a.html"}, {"new", kNul}});
  EXPECT_TRUE(answer.ok) << answer.value.dump();
}

// A reply channel dropped without an answer (a body that ended abnormally,
// a task thrown away) still settles the page's promise, with a rejection.
TEST(ReplyChannel, DroppedUnansweredRejectsOnceAndAnsweredOnlyOnce) {
  std::vector<std::pair<bool, qb::Json>> seen;
  {
    qb::Reply reply([&seen](bool ok, qb::Json value) { seen.emplace_back(ok, std::move(value)); });
  }
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_FALSE(seen[0].first);
  EXPECT_TRUE(seen[0].second.is_string());

  seen.clear();
  {
    qb::Reply reply([&seen](bool ok, qb::Json value) { seen.emplace_back(ok, std::move(value)); });
    reply.resolve(1);
    reply.reject("late");
  }
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].first);
  EXPECT_EQ(seen[0].second, qb::Json(1));
}

TEST(SessionToken, TwoSipHashesOfTheEmptyInput) {
  struct Case {
    std::uint64_t k0, k1;
  };
  const Case cases[] = {{0, 0}, {1, 2}, {UINT64_MAX, 7}};  // k0 + 1 wraps in the last
  for (const auto& c : cases) {
    const std::string token = qb::session_token_for_key(c.k0, c.k1);
    EXPECT_EQ(token, qb::hex16(qb::siphash13({}, {c.k0, c.k1})) + qb::hex16(qb::siphash13({}, {c.k0 + 1, c.k1})));
  }
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    const std::string token = qb::make_session_token();
    EXPECT_EQ(token.size(), 32u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
    seen.insert(token);
  }
  EXPECT_EQ(seen.size(), 20u);
}

}  // namespace
