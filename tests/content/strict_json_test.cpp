// The strict JSON reader every request and content document goes through.
#include "content/strict_json.h"

#include <gtest/gtest.h>

#include <string>

namespace qb {
namespace {

std::string nested(std::size_t depth, char open, char close) {
  return std::string(depth, open) + std::string(depth, close);
}

TEST(StrictJson, ReadsAValueWithItsKeysInOrder) {
  const StrictJson read = parse_json_strict(R"({"b": [1, -2, 3.5, "x\u00e9", true, null], "a": {"c": {}}})");
  ASSERT_TRUE(read.value) << read.problem.message;
  EXPECT_EQ(read.value->dump(), R"({"b":[1,-2,3.5,"xé",true,null],"a":{"c":{}}})");
}

TEST(StrictJson, RefusesWhatALenientReaderWouldHalfRead) {
  struct Case {
    const char* name;
    std::string text;
    JsonProblemKind kind;
    std::string message;  // prefix
    std::size_t line, column;
    std::vector<std::string> where;
  };
  const Case cases[] = {
      {"repeated_key", R"({"name":"a.html","name":"b.html"})", JsonProblemKind::DuplicateKey,
       "duplicate field `name`", 1, 23, {"name"}},
      {"repeated_key_deeper", "{\"files\": [\n  {\"a\": 1, \"b\": 2, \"a\": 3}]}", JsonProblemKind::DuplicateKey,
       "duplicate field `a`", 2, 22, {"files", "b"}},
      {"too_deep", nested(kJsonDepthLimit + 1, '[', ']'), JsonProblemKind::TooDeep, "recursion limit exceeded", 1,
       kJsonDepthLimit + 1, {}},
      {"far_too_deep", "{\"k\":" + nested(100000, '[', ']') + "}", JsonProblemKind::TooDeep,
       "recursion limit exceeded", 1, 5 + kJsonDepthLimit, {"k"}},
      {"lone_surrogate", R"(["\ud800"])", JsonProblemKind::Syntax, "syntax error", 1, 0, {}},
      {"trailing_text", "{} x", JsonProblemKind::Syntax, "syntax error", 1, 0, {}},
      {"empty", "", JsonProblemKind::Syntax, "syntax error", 1, 0, {}},
  };
  for (const auto& c : cases) {
    const StrictJson read = parse_json_strict(c.text);
    EXPECT_FALSE(read.value) << c.name;
    EXPECT_EQ(read.kind, c.kind) << c.name;
    EXPECT_TRUE(read.problem.message.starts_with(c.message)) << c.name << ": " << read.problem.message;
    EXPECT_EQ(read.problem.line, c.line) << c.name;
    if (c.column) {
      EXPECT_EQ(read.problem.column, c.column) << c.name;
    }
    EXPECT_EQ(read.where, c.where) << c.name;
  }
}

TEST(StrictJson, TheSameKeyInSiblingObjectsAndTheFullDepthAreFine) {
  EXPECT_TRUE(parse_json_strict(R"([{"a":1},{"a":2},{"b":{"a":3}}])").value);
  EXPECT_TRUE(parse_json_strict(nested(kJsonDepthLimit, '[', ']')).value);
  EXPECT_EQ(describe_problem({"duplicate field `a`", 3, 7}), "duplicate field `a` at line 3 column 7");
}


// A second strict reader is one more handler on the same pieces: here one
// that lists keys, refuses a repeated one and says where.
class KeyLister : public nlohmann::json_sax<nlohmann::ordered_json> {
 public:
  explicit KeyLister(const JsonPosition& position) : position_(position) {}
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return nesting_.open_object(); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return nesting_.open_array(); }
  bool end_array() override { return close(); }
  bool key(string_t& key) override {
    if (nesting_.add_key(key)) {
      keys.push_back(key);
      return true;
    }
    problem = describe_problem({"duplicate field `" + key + "`", position_.line, position_.column});
    return false;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

  std::vector<std::string> keys;
  std::string problem;

 private:
  bool close() {
    nesting_.close();
    return true;
  }
  const JsonPosition& position_;
  JsonNesting nesting_;
};

TEST(StrictJson, AnotherHandlerReadsWithTheSamePositionsAndBookkeeping) {
  JsonPosition position;
  KeyLister lister(position);
  EXPECT_FALSE(sax_parse_counted("{\"title\": \"a\",\n \"ways\": [{\"text\": 1, \"text\": 2}]}", lister, position));
  EXPECT_EQ(lister.keys, (std::vector<std::string>{"title", "ways", "text"}));
  EXPECT_EQ(lister.problem, "duplicate field `text` at line 2 column 28");
}

}  // namespace
}  // namespace qb
