/*
 * Checks turning file bytes into text, guessing a text's style, and turning text back into bytes,
 * mostly with tables of cases run through one loop. Decoding yields UTF-8 text with its line
 * endings untouched, plus the mark and encoding; the style guess adds endings and indentation. The
 * last two tests chain the three routines, so what the encoder writes must be found again by the
 * other two. Literals with NUL in them carry the s suffix, which keeps the bytes after the NUL.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "files/text_codec.h"
#include "files/text_style.h"

namespace qb {
namespace {

using namespace std::string_literals;

// A case that expects an error stops after the third field, as text, bom and encoding are not
// looked at then.
struct DecodeCase {
  const char* name;
  std::string bytes;
  std::optional<FileError> error;
  std::string text = "";
  bool bom = false;
  TextEncoding encoding = TextEncoding::Utf8;
};

void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.name; }

class Decoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decoding, GivesTextOrCode) {
  const DecodeCase& c = GetParam();
  // Both overloads must agree: pass 0 gives a view of the bytes, pass 1 a string the decoder may
  // take over. The copy keeps the shared parameter intact.
  for (int owned = 0; owned < 2; ++owned) {
    Result<DecodedText> got = owned ? decode_text(std::string(c.bytes)) : decode_text(as_bytes(c.bytes));
    if (c.error) {
      ASSERT_FALSE(got.ok());
      EXPECT_EQ(error_code(got.error()), error_code(*c.error));
    } else {
      ASSERT_TRUE(got.ok()) << error_code(got.error());
      EXPECT_EQ(got->text, c.text);
      EXPECT_EQ(got->bom, c.bom);
      EXPECT_EQ(got->encoding, c.encoding);
    }
  }
}

constexpr auto Le = TextEncoding::Utf16Le;
constexpr auto Be = TextEncoding::Utf16Be;
constexpr auto Utf8 = TextEncoding::Utf8;

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores. Some refusals lie right at a limit: ED A0 80 would be U+D800, a surrogate, and
// F4 90 80 80 would be 0x110000, one past the last code point. The pair D83D DE00 gives 0x10000 +
// (0x3D << 10) + 0x200 = 0x1F600. A zero unit is reported before an odd length, so FF FE 00 00 78
// is NotText and not OtherEncoding.
INSTANTIATE_TEST_SUITE_P(
    Bytes, Decoding,
    ::testing::Values(
        DecodeCase{"empty", "", std::nullopt, "", false, Utf8},
        DecodeCase{"plain", "a\r\nb\rc\n", std::nullopt, "a\r\nb\rc\n", false, Utf8},
        DecodeCase{"utf8_mark_only", "\xEF\xBB\xBF", std::nullopt, "", true, Utf8},
        DecodeCase{"utf8_mark_kept_after", "\xEF\xBB\xBF\xEF\xBB\xBFx", std::nullopt, "\xEF\xBB\xBFx", true, Utf8},
        DecodeCase{"cut_mark", "\xEF\xBB", FileError::OtherEncoding},
        DecodeCase{"nul_byte", "a\0b"s, FileError::NotText},
        DecodeCase{"nul_after_mark", "\xEF\xBB\xBF\0"s, FileError::NotText},
        DecodeCase{"two_byte_char", "caf\xC3\xA9", std::nullopt, "caf\xC3\xA9", false, Utf8},
        DecodeCase{"bad_continuation", "\xC3\x28", FileError::OtherEncoding},
        DecodeCase{"overlong", "\xC0\xAF", FileError::OtherEncoding},
        DecodeCase{"encoded_surrogate", "\xED\xA0\x80", FileError::OtherEncoding},
        DecodeCase{"past_unicode", "\xF4\x90\x80\x80", FileError::OtherEncoding},
        DecodeCase{"cut_sequence", "ab\xE2\x82", FileError::OtherEncoding},
        DecodeCase{"lone_ff", "\xFF", FileError::OtherEncoding},
        DecodeCase{"utf16le", "\xFF\xFEh\0i\0"s, std::nullopt, "hi", true, Le},
        DecodeCase{"utf16be", "\xFE\xFF\0h\0i"s, std::nullopt, "hi", true, Be},
        DecodeCase{"utf16le_mark_only", "\xFF\xFE", std::nullopt, "", true, Le},
        DecodeCase{"utf16_second_mark_kept", "\xFF\xFE\xFF\xFE", std::nullopt, "\xEF\xBB\xBF", true, Le},
        DecodeCase{"utf16_nul_unit", "\xFF\xFEh\0\0\0"s, FileError::NotText},
        DecodeCase{"utf16_odd", "\xFF\xFEh\0i"s, FileError::OtherEncoding},
        DecodeCase{"utf16_odd_with_nul_unit", "\xFF\xFE\0\0x"s, FileError::NotText},
        DecodeCase{"utf16_pair_le", "\xFF\xFE\x3D\xD8\x00\xDE"s, std::nullopt, "\xF0\x9F\x98\x80", true, Le},
        DecodeCase{"utf16_pair_be", "\xFE\xFF\xD8\x3D\xDE\x00"s, std::nullopt, "\xF0\x9F\x98\x80", true, Be},
        DecodeCase{"utf16_lone_high_at_end", "\xFF\xFE\x3D\xD8"s, FileError::OtherEncoding},
        DecodeCase{"utf16_lone_high_then_char", "\xFF\xFE\x3D\xD8" "a\0"s, FileError::OtherEncoding},
        DecodeCase{"utf16_lone_low", "\xFF\xFE\x00\xDC" "a\0"s, FileError::OtherEncoding}),
    [](const auto& info) { return std::string(info.param.name); });

struct EolCase {
  const char* text;
  LineEnding eol;
  bool mixed;
  bool final_newline;
};

TEST(GuessStyle, LineEndings) {
  // The commonest ending wins, and ties favour LF, then CRLF, then CR. A CR directly before an LF
  // belongs to the pair and is not counted alone. A lone CR at the end counts as a final newline
  // too.
  const EolCase cases[] = {
      {"", LineEnding::Lf, false, false},
      {"no ending", LineEnding::Lf, false, false},
      {"a\r\nb\nc\r\n", LineEnding::Crlf, true, true},          // two CRLF against one LF
      {"a\nb\r", LineEnding::Lf, true, true},                    // LF and a lone CR tie: lf
      {"a\r\nb\r\nc\rd\re", LineEnding::Crlf, true, false},     // CRLF and CR tie, fewer LF: crlf
      {"a\nb\r\nc\r", LineEnding::Lf, true, true},               // all three equal: lf
      {"a\rb\rc\nd", LineEnding::Cr, true, false},
      {"a\rb\r", LineEnding::Cr, false, true},
      {"a\r\n", LineEnding::Crlf, false, true},
      {"a\n\r", LineEnding::Lf, true, true},                     // LF then CR is not a pair
      {"a\r\r\n", LineEnding::Crlf, true, true},                 // one CR, one CRLF, no LF: crlf
  };
  for (const EolCase& c : cases) {
    const FileStyle style = guess_style(c.text, false, TextEncoding::Utf8, IsWeb::No);
    EXPECT_EQ(style.eol, c.eol) << c.text;
    EXPECT_EQ(style.mixed_eol, c.mixed) << c.text;
    EXPECT_EQ(style.final_newline, c.final_newline) << c.text;
  }
}

struct IndentCase {
  const char* name;
  const char* text;
  // Sets the width to fall back on, 2 for web files and 4 for others, when no usable step is
  // found.
  IsWeb web;
  bool tabs;
  int width;
};

TEST(GuessStyle, Indentation) {
  // The width is the commonest change in indent between neighbouring lines, the smaller one on a
  // tie. In the first case indents 0, 4, 8, 4, 2 give steps 4, 4, 4, 2, so 4. With the Unicode
  // blank line skipped, indents 6, 2, 2, 6 give steps 6, 4, 0, 4 and again 4; counting that line
  // as indent 0 would add two steps of 2 and tie, giving 2.
  const IndentCase cases[] = {
      {"steps 4 4 4 2", "a\n    b\n        c\n    d\n  e\n", IsWeb::Yes, false, 4},
      {"steps 2 and 4 tie", "a\n  b\n      c\n", IsWeb::No, false, 2},
      {"web default", "a\nb\n", IsWeb::Yes, false, 2},
      {"plain default", "a\nb\n", IsWeb::No, false, 4},
      {"tabs win", "\ta\n\tb\n\t  c\n  d\n  e\n", IsWeb::No, true, 4},
      {"tabs and spaces tie", "\ta\n  b\n", IsWeb::No, false, 2},
      {"blank lines skipped", "a\n   \n\t\n  b\n", IsWeb::No, false, 2},
      {"unicode blank line skipped", "      a\n  b\n\xC2\xA0\xE3\x80\x80\n  c\n      d\n", IsWeb::Yes, false, 4},
      {"crlf lines", "a\r\n   b\r\n      c\r\n", IsWeb::Yes, false, 3},
      {"lone cr lines", "a\r  b\r    c\r", IsWeb::No, false, 2},
      {"step above 8 ignored", "a\n          b\n", IsWeb::No, false, 4},
      {"tab lines keep previous indent", "  a\n\tb\n    c\n", IsWeb::No, false, 2},
      {"tab after spaces not counted", "a\n  \tb\n", IsWeb::No, false, 2},
  };
  for (const IndentCase& c : cases) {
    const FileStyle style = guess_style(c.text, false, TextEncoding::Utf8, c.web);
    EXPECT_EQ(style.indent.tabs, c.tabs) << c.name;
    EXPECT_EQ(style.indent.width, c.width) << c.name;
  }
}

TEST(GuessStyle, PassesMarkAndEncodingThrough) {
  const FileStyle style = guess_style("x", true, TextEncoding::Utf16Be, IsWeb::No);
  EXPECT_TRUE(style.bom);
  EXPECT_EQ(style.encoding, TextEncoding::Utf16Be);
  // One byte for each of the seven values read in these tests, so a wider or added field makes
  // this fail.
  EXPECT_EQ(sizeof(FileStyle), 7u);
}

// Encoding

struct EncodeCase {
  const char* text;
  // The word must match exactly: UTF8 and utf-8 are refused, and so is CRLF as an ending.
  const char* encoding;
  const char* eol;
  bool bom;
  std::optional<std::string> bytes;  // nothing: cannot_write
};

TEST(EncodeText, EndingsMarksAndWords) {
  // In UTF-16 an added CR takes a full two-byte unit, 0D 00 in little endian. In cr mode a CRLF
  // pair becomes a single CR, not two.
  const EncodeCase cases[] = {
      {"a\nb", "", "crlf", false, "a\r\nb"},
      {"a\r\nb", "", "crlf", false, "a\r\nb"},       // no second CR
      {"a\r\nb", "", "lf", false, "a\r\nb"},         // lf drops nothing
      {"a\r\nb", "", "cr", false, "a\rb"},
      {"a\rb\n", "", "cr", false, "a\rb\r"},
      {"a\rb", "utf8", "crlf", false, "a\rb"},       // a lone CR stays in every mode
      {"a\rb", "utf8", "lf", false, "a\rb"},
      {"a\r\r\nb", "", "crlf", false, "a\r\r\nb"},   // only the CR right before the LF goes
      {"\n\n", "", "", false, "\n\n"},
      {"x", "utf8", "lf", true, "\xEF\xBB\xBFx"},
      {"x", "utf16le", "lf", false, "\xFF\xFEx\0"s},  // UTF-16 always gets a mark
      {"x", "utf16be", "lf", false, "\xFE\xFF\0x"s},
      {"\xF0\x9F\x98\x80", "utf16le", "", false, "\xFF\xFE\x3D\xD8\x00\xDE"s},  // high surrogate first
      {"\xF0\x9F\x98\x80", "utf16be", "", false, "\xFE\xFF\xD8\x3D\xDE\x00"s},
      {"a\nb", "utf16le", "crlf", false, "\xFF\xFE" "a\0\r\0\n\0b\0"s},
      {"x", "UTF8", "lf", false, std::nullopt},
      {"x", "utf-8", "lf", false, std::nullopt},
      {"x", "utf8", "CRLF", false, std::nullopt},
      {"x", "utf8", "\r\n", false, std::nullopt},
      {"\xC3(", "utf8", "lf", false, std::nullopt},
  };
  for (const EncodeCase& c : cases) {
    Result<Bytes> got = encode_text(c.text, c.bom, c.encoding, c.eol);
    if (!c.bytes) {
      ASSERT_FALSE(got.ok()) << c.encoding << " " << c.eol;
      EXPECT_EQ(got.error(), FileError::CannotWrite);
      continue;
    }
    ASSERT_TRUE(got.ok()) << c.text;
    EXPECT_EQ(std::string(as_chars(*got)), *c.bytes) << c.text << " " << c.encoding << " " << c.eol;
  }
}

// Every encoding, mark and ending: the mark is right, and reading the bytes
// back finds the same encoding, mark and ending.
TEST(EncodeText, EveryEncodingMarkAndEnding) {
  // The four-byte character becomes a surrogate pair in UTF-16, and having two line ends lets a
  // wrong one show as mixed.
  const std::string text = "one \xF0\x9F\x98\x80\ntwo\n";
  for (TextEncoding encoding : {TextEncoding::Utf8, TextEncoding::Utf16Le, TextEncoding::Utf16Be}) {
    for (bool bom : {false, true}) {
      for (LineEnding eol : {LineEnding::Lf, LineEnding::Crlf, LineEnding::Cr}) {
        SCOPED_TRACE(std::string(encoding_name(encoding)) + (bom ? " bom " : " ") + std::string(line_ending_name(eol)));
        Result<Bytes> bytes = encode_text(text, bom, encoding_name(encoding), line_ending_name(eol));
        ASSERT_TRUE(bytes.ok());
        const std::string raw(as_chars(*bytes));
        const std::string mark = encoding == TextEncoding::Utf16Le   ? "\xFF\xFE"
                                 : encoding == TextEncoding::Utf16Be ? "\xFE\xFF"
                                 : bom                               ? "\xEF\xBB\xBF"
                                                                     : "";
        EXPECT_EQ(raw.substr(0, mark.size()), mark);

        Result<DecodedText> back = decode_text(*bytes);
        ASSERT_TRUE(back.ok());
        const std::string ending = eol == LineEnding::Lf ? "\n" : eol == LineEnding::Crlf ? "\r\n" : "\r";
        EXPECT_EQ(back->text, "one \xF0\x9F\x98\x80" + ending + "two" + ending);
        EXPECT_EQ(back->encoding, encoding);
        // Without bom, UTF-16 still reads back as marked. For UTF-8 this is also what catches a
        // mark nobody asked for, as the comparison above then has nothing to compare.
        EXPECT_EQ(back->bom, bom || encoding != TextEncoding::Utf8);
        const FileStyle style = guess_style(back->text, back->bom, back->encoding, IsWeb::No);
        EXPECT_EQ(style.eol, eol);
        EXPECT_FALSE(style.mixed_eol);
      }
    }
  }
}

// Reading a file and writing it back in its own style gives its bytes again
// whenever its line endings are not mixed.
TEST(EncodeText, RoundTripOfUnmixedFiles) {
  // Literals are split after a hex escape when the next character, such as a, is itself a hex
  // digit, which the escape would swallow.
  const std::string files[] = {
      "",
      "<p>plain</p>",
      "a\nb\n",
      "\xEF\xBB\xBF" "a\r\nb\r\n",
      "a\rb\r",
      "\xFF\xFE"s,
      "\xFF\xFE" "a\0\r\0\n\0\x3D\xD8\x00\xDE"s,
      "\xFE\xFF\0a\0\r\0b"s,
      "\xEF\xBB\xBF",
      "  indented\n\tand tabbed\n",
  };
  for (const std::string& file : files) {
    Result<DecodedText> decoded = decode_text(as_bytes(file));
    ASSERT_TRUE(decoded.ok());
    const FileStyle style = guess_style(decoded->text, decoded->bom, decoded->encoding, IsWeb::No);
    // A mixed file would not come back unchanged: a CRLF b LF c CRLF is guessed as crlf and would
    // gain a CR after b.
    ASSERT_FALSE(style.mixed_eol);
    // Indentation is not handed over, so the spaces and the tab in the last file must come through
    // as plain text.
    Result<Bytes> encoded = encode_text(decoded->text, style.bom, style.encoding, style.eol);
    ASSERT_TRUE(encoded.ok());
    // A file holding only a mark decodes to empty text, so the mark has to survive in bom and
    // encoding alone.
    EXPECT_EQ(std::string(as_chars(*encoded)), file);
  }
}

}  // namespace
}  // namespace qb
