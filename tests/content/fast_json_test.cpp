// The fast reader of large texts answers exactly what the strict reader
// answers: the same value, member for member and type for type, or, by
// leaving the text to the strict reader, the same refusal.
#include "content/fast_json.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/same_json.h"

namespace qb {
namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;
using testing::same_json;

// Today's answer against the new one for one text; true when the fast
// reader itself read it.
bool expect_same_answer(const std::string& name, std::string_view text) {
  const StrictJson strict = parse_json_strict(text);
  const auto fast = read_json_fast(text);
  if (fast) {
    EXPECT_TRUE(strict.value.has_value()) << name << ": read fast, refused strictly: " << strict.problem.message;
    if (strict.value) EXPECT_TRUE(same_json(*fast, *strict.value)) << name << ": " << fast->dump();
  }
  const StrictJson read = parse_json_fast(text);
  EXPECT_EQ(read.value.has_value(), strict.value.has_value()) << name;
  if (read.value && strict.value) EXPECT_TRUE(same_json(*read.value, *strict.value)) << name;
  EXPECT_EQ(describe_problem(read.problem), describe_problem(strict.problem)) << name;
  EXPECT_EQ(read.kind, strict.kind) << name;
  EXPECT_EQ(read.where, strict.where) << name;
  return fast.has_value();
}

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(FastJson, GivesTheStrictReadersValueOrLeavesTheTextToIt) {
  std::string many_keys = "{";
  for (int i = 0; i < 40; ++i) many_keys += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  const std::string big_text(3 << 20, 'x');
  struct Case {
    const char* name;
    std::string text;
    bool fast;  // read by the fast reader itself
  };
  const Case cases[] = {
      // The strict reader's own table.
      {"keys_in_order", R"({"b": [1, -2, 3.5, "x\u00e9", true, null], "a": {"c": {}}})", true},
      {"repeated_key", R"({"name":"a.html","name":"b.html"})", false},
      {"repeated_key_deeper", "{\"files\": [\n  {\"a\": 1, \"b\": 2, \"a\": 3}]}", false},
      {"too_deep", nested(kJsonDepthLimit + 1), false},
      {"far_too_deep", "{\"k\":" + nested(100000) + "}", false},
      {"lone_surrogate", R"(["\ud800"])", false},
      {"trailing_text", "{} x", false},
      {"empty", "", false},
      {"same_key_in_siblings", R"([{"a":1},{"a":2},{"b":{"a":3}}])", true},
      {"full_depth", nested(kJsonDepthLimit), true},
      // The request table's texts.
      {"request_repeated_path", R"({"id":2,"name":"write_files","args":{"files":[{"path":"/a","text":"x","path":"/a"}]}})",
       false},
      {"request_lone_surrogate", R"({"id":5,"name":"write_files","args":{"files":[{"path":"/a","text":"\ud800"}]}})",
       false},
      {"request_repeated_name", R"({"id":6,"name":"write_files","name":"read_files","args":{}})", false},
      {"request_no_name", R"({"id":7,"args":{}})", true},
      {"request_not_a_call", "[1]", true},
      {"prefs_repeat_in_patch", R"({"patch":{"textSize":14,"textSize":15,"autosave":false}})", false},
      // Where the two readers could part: numbers, escapes, bytes, blanks.
      {"integers_signed_and_not", "[1, -1, 18446744073709551615, 9223372036854775807, -9223372036854775808]", true},
      {"integer_past_64_bits", "[18446744073709551616, -9223372036854775809]", false},
      {"minus_zero", "[-0]", false},
      {"zero_beside_a_minus_zero_text", R"([0, "-0"])", false},
      {"zero", R"({"a":0,"b":"-1"})", true},
      {"floats", "[0.1, 1E5, -2.5e-3, -0.0, 1e-400, 4.9e-324, 1.7976931348623157e308]", true},
      {"float_overflow", "[1.7976931348623159e308]", false},
      {"escapes", R"(["\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00\u0000"])", true},
      {"control_character", "[\"a\x01\"]", false},
      {"delete_character", "[\"a\x7f\"]", true},
      {"invalid_utf8", "[\"\xff\"]", false},
      {"encoded_surrogate", "[\"\xed\xa0\x80\"]", false},
      {"byte_order_mark", "\xEF\xBB\xBF{\"a\":1}", false},
      {"blanks", " \t\r\n[ 1 , 2 ]\n ", true},
      {"form_feed", "\f[1]", false},
      {"trailing_comma", "[1,]", false},
      {"leading_zero", "[01]", false},
      {"many_keys", many_keys + "\"end\":0}", true},
      {"many_keys_one_repeated", many_keys + "\"k7\":0}", false},
      {"large_text", "{\"text\":\"" + big_text + "\"}", true},
      {"large_text_repeated_key", "{\"text\":\"" + big_text + "\",\"text\":1}", false},
  };
  for (const auto& c : cases) EXPECT_EQ(expect_same_answer(c.name, c.text), c.fast) << c.name;
}

TEST(FastJson, AgreesWithTheStrictReaderOnTheFuzzCorpus) {
  const fs::path corpus = fs::path(QUILLBAY_SOURCE_DIR) / "fuzz" / "corpus" / "strict_json_fuzz";
  std::size_t files = 0, read_fast = 0;
  for (const auto& entry : fs::directory_iterator(corpus)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    ++files;
    if (expect_same_answer(entry.path().filename().string(), text)) ++read_fast;
  }
  EXPECT_GT(files, 40u);
  EXPECT_GT(read_fast, 10u);
}

}  // namespace
}  // namespace qb
