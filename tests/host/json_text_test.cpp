// The reply writer must write exactly what nlohmann's compact dump writes
// (the page and the tests compare reply texts), only faster.
#include <string>

#include <gtest/gtest.h>

#include "json.h"

namespace {

std::string library(const qb::Json& value) {
  return value.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}

struct TextCase {
  const char* name;
  std::string text;
};

std::string repeated(const std::string& piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(ReplyWriter, StringsMatchTheLibraryByteForByte) {
  std::string controls;
  for (int c = 0; c < 0x20; ++c) controls.push_back(static_cast<char>(c));
  const TextCase cases[] = {
      {"empty", ""},
      {"plain_short", "abc"},
      {"plain_long", repeated("<p class=\"card\">Hello</p>\n", 20000)},
      {"every_control", controls},
      {"quote_and_backslash", "a\"b\\c\"\\"},
      {"delete_and_tilde", "~\x7f~"},
      {"two_three_four_byte", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"multibyte_across_word_edge", "1234567\xC3\xA9" "89\xF0\x9F\x98\x80xyz"},
      {"lone_continuation", "ab\x80" "cd"},
      {"truncated_at_end", "abc\xE2\x82"},
      {"overlong", "\xC0\xAF"},
      {"surrogate_encoded", "x\xED\xA0\x80y"},
      {"past_max", "\xF4\x90\x80\x80"},
      {"invalid_in_long", repeated("plain text ", 1000) + "\xFF" + repeated("more ", 1000)},
      {"nul_inside", std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    const qb::Json value = c.text;
    EXPECT_EQ(qb::dump_json(value), library(value)) << c.name;
  }
}

TEST(ReplyWriter, NestedValuesMatchTheLibrary) {
  qb::Json reply = {
      {"path", "/home/a/caf\xC3\xA9.html"},
      {"text", "line 1\r\nline 2\t\"quoted\"\n"},
      {"size", 5242880},
      {"delta", -3},
      {"ratio", 0.1},
      {"big", 18446744073709551615ull},
      {"ok", true},
      {"gone", false},
      {"error", nullptr},
      {"list", qb::Json::array({1, "two", qb::Json::object(), qb::Json::array()})},
      {"bad\xFFkey", "v"},
  };
  EXPECT_EQ(qb::dump_json(reply), library(reply));
  EXPECT_EQ(qb::dump_json(qb::Json::array({reply, reply})), library(qb::Json::array({reply, reply})));
}

}  // namespace
