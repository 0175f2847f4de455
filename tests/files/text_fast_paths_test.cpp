// The decoders and the style guess scan many bytes at a time. These tests
// hold them against plain character-by-character versions written straight
// from the rules, with the awkward bytes put at every place around the
// 16- and 64-byte steps of the scans and in random texts.
#include <array>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/text_codec.h"
#include "files/text_style.h"
#include "files/utf8.h"

namespace qb {
namespace {

using namespace std::string_literals;

// The plain versions.

struct Decoded {
  std::optional<FileError> error;
  std::string text;
  bool bom = false;
  TextEncoding encoding = TextEncoding::Utf8;
};

Decoded failed(FileError error) {
  Decoded out;
  out.error = error;
  return out;
}

Decoded plain_decode(const std::string& bytes) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  Decoded out;
  if (bytes.size() >= 2 && ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF))) {
    const bool little = byte(0) == 0xFF;
    std::vector<char32_t> units;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
      units.push_back(little ? byte(i) | byte(i + 1) << 8 : byte(i) << 8 | byte(i + 1));
    for (char32_t u : units) {
      if (u == 0) return failed(FileError::NotText);
    }
    if (bytes.size() % 2 != 0) return failed(FileError::OtherEncoding);
    for (std::size_t i = 0; i < units.size(); ++i) {
      const char32_t u = units[i];
      if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
        append_utf8(out.text, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
        ++i;
      } else if (u >= 0xD800 && u <= 0xDFFF) {
        return failed(FileError::OtherEncoding);
      } else {
        append_utf8(out.text, u);
      }
    }
    out.bom = true;
    out.encoding = little ? TextEncoding::Utf16Le : TextEncoding::Utf16Be;
    return out;
  }
  if (bytes.find('\0') != std::string::npos) return failed(FileError::NotText);
  out.bom = bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
  const std::string_view text = std::string_view(bytes).substr(out.bom ? 3 : 0);
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp;
    const std::size_t n = utf8_sequence(text.substr(i), cp);
    if (n == 0) return failed(FileError::OtherEncoding);
    i += n;
  }
  out.text = text;
  return out;
}

bool white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool only_white_space(std::string_view piece) {
  for (std::size_t i = 0; i < piece.size();) {
    char32_t cp;
    const std::size_t n = utf8_sequence(piece.substr(i), cp);
    if (n == 0 || !white_space(cp)) return false;
    i += n;
  }
  return true;
}

FileStyle plain_style(std::string_view text, IsWeb web) {
  std::uint64_t lf = 0, crlf = 0, cr = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++crlf;
      ++i;
    } else if (text[i] == '\r') {
      ++cr;
    } else if (text[i] == '\n') {
      ++lf;
    }
  }
  FileStyle style;
  style.eol = lf < crlf || lf < cr ? (cr > crlf ? LineEnding::Cr : LineEnding::Crlf) : LineEnding::Lf;
  style.mixed_eol = (lf > 0) + (crlf > 0) + (cr > 0) > 1;
  style.final_newline = !text.empty() && (text.back() == '\n' || text.back() == '\r');

  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
      pieces.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  std::uint64_t tabs = 0, spaces = 0, previous = 0;
  std::array<std::uint64_t, 9> steps{};
  for (std::string_view piece : pieces) {
    if (piece.empty() || only_white_space(piece)) continue;
    if (piece[0] == '\t') {
      ++tabs;
      continue;
    }
    const std::uint64_t indent = std::min(piece.find_first_not_of(' '), piece.size());
    if (indent > 0) ++spaces;
    const std::uint64_t step = indent > previous ? indent - previous : previous - indent;
    if (step >= 2 && step <= 8) ++steps[step];
    previous = indent;
  }
  style.indent.tabs = tabs > spaces;
  style.indent.width = web == IsWeb::Yes ? 2 : 4;
  std::uint64_t best = 0;
  for (std::uint8_t width = 2; width <= 8 && !style.indent.tabs; ++width) {
    if (steps[width] > best) {
      best = steps[width];
      style.indent.width = width;
    }
  }
  return style;
}

// Decodes through both entry points and guesses the style, each against the
// plain version.
void expect_like_plain(const std::string& bytes, const std::string& label) {
  SCOPED_TRACE(label);
  const Decoded want = plain_decode(bytes);
  // Exactly sized copies, so a scan that reads one byte too far is caught
  // by a sanitizer build.
  const Bytes exact_bytes(bytes.begin(), bytes.end());
  for (int owned = 0; owned < 2; ++owned) {
    Result<DecodedText> got = owned ? decode_text(std::string(bytes)) : decode_text(ByteView(exact_bytes));
    if (want.error) {
      ASSERT_FALSE(got.ok()) << (owned ? "owned" : "view");
      ASSERT_EQ(got.error(), *want.error) << (owned ? "owned" : "view");
      continue;
    }
    ASSERT_TRUE(got.ok()) << error_code(got.error());
    ASSERT_EQ(got->text, want.text);
    ASSERT_EQ(got->bom, want.bom);
    ASSERT_EQ(got->encoding, want.encoding);
  }
  // The style guess takes any text, valid or not.
  const std::string& text = want.error ? bytes : want.text;
  const std::vector<char> exact_text(text.begin(), text.end());
  for (IsWeb web : {IsWeb::No, IsWeb::Yes}) {
    const FileStyle got = guess_style(std::string_view(exact_text.data(), exact_text.size()), false, TextEncoding::Utf8, web);
    const FileStyle plain = plain_style(text, web);
    ASSERT_EQ(got.eol, plain.eol);
    ASSERT_EQ(got.mixed_eol, plain.mixed_eol);
    ASSERT_EQ(got.final_newline, plain.final_newline);
    ASSERT_EQ(got.indent, plain.indent);
  }
  // Editor text may hold NUL; only the UTF-8 counts.
  bool valid = true;
  for (std::size_t i = 0; i < bytes.size() && valid;) {
    char32_t cp;
    const std::size_t n = utf8_sequence(std::string_view(bytes).substr(i), cp);
    valid = n > 0;
    i += n;
  }
  ASSERT_EQ(is_valid_utf8(bytes), valid);
}

std::string utf16(const std::vector<char16_t>& units, bool little) {
  std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
  for (char16_t u : units) {
    const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
    out += little ? std::string{lo, hi} : std::string{hi, lo};
  }
  return out;
}

// Every awkward byte sequence at every place across the first 64-byte step
// and the one after, with plain ASCII or indented lines around it, and as
// the very last bytes.
TEST(FastPaths, AwkwardBytesAtEveryPlace) {
  const std::string awkward[] = {
      "\xC3\xA9",          // two bytes
      "\xE2\x82\xAC",      // three bytes
      "\xF0\x9F\x98\x80",  // four bytes
      "\xE2\x82",          // cut short
      "\xFF",              // never valid
      "\xC0\xAF",          // overlong
      "\xED\xA0\x80",      // a surrogate
      "\0"s,               // NUL
      "\r\n",              // a pair that may be split across two steps
      "\r",
      "\n",
      "\n\t<a>",
      "\n      <b>",
      "\n\xC2\xA0\n",      // a line of Unicode white space
      "\n\xE3\x80\x80x",   // white space, then text
  };
  const std::string fillers[] = {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
                                 "  <li>one</li>\n    <li>two</li>\n\n  <p>a longer line of text to cross a step</p>\n"};
  for (const std::string& filler : fillers) {
    const std::string pad = filler + filler + filler;
    for (const std::string& piece : awkward) {
      for (std::size_t at = 0; at <= 140; ++at) {
        const std::string head = pad.substr(0, at);
        expect_like_plain(head + piece + pad.substr(0, 150 - at), "at " + std::to_string(at));
        expect_like_plain(head + piece, "last, at " + std::to_string(at));
        if (testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

// Runs of spaces longer than a whole 64-byte step, ending at each place.
TEST(FastPaths, LongIndentation) {
  for (std::size_t spaces = 1; spaces <= 140; ++spaces) {
    const std::string deep(spaces, ' ');
    expect_like_plain("a\n" + deep + "b\n" + std::string(spaces > 4 ? spaces - 4 : 0, ' ') + "c\n" + deep + "\n",
                      std::to_string(spaces) + " spaces");
    expect_like_plain(std::string(spaces, 'x') + "\n" + deep + "\t" + deep + "d", std::to_string(spaces) + " mixed");
    if (testing::Test::HasFatalFailure()) return;
  }
}

TEST(FastPaths, RandomTexts) {
  const std::string parts[] = {" ", "    ", "\t", "\n", "\r", "\r\n", "a", "<p>", "x\n  ", "\n        ",
                               "\xC2\xA0", "\xE3\x80\x80", "\xC3\xA9", "\xF0\x9F\x98\x80", "\x7F", "\xFF",
                               "\0"s, "\xE2\x82", std::string(70, ' '), std::string(40, 'z')};
  std::mt19937 random(20260101);
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    const int count = static_cast<int>(random() % 120);
    const bool clean = round % 2 == 0;  // half without the bytes that stop decoding
    for (int k = 0; k < count; ++k) {
      const std::size_t pick = random() % (clean ? 15 : std::size(parts));
      text += parts[pick];
    }
    expect_like_plain(text, "round " + std::to_string(round));
    if (testing::Test::HasFatalFailure()) return;
  }
}

TEST(FastPaths, RandomUtf16) {
  const char16_t units[] = {u'a', u' ', u'\n', u'\r', u'\t', 0x7F, 0x80, 0xE9, 0x3000, 0xFFFF,
                            0xD83D, 0xDE00, 0xDC00, 0xDBFF, 0x0100, 0x0000};
  std::mt19937 random(7);
  for (int round = 0; round < 4000; ++round) {
    std::vector<char16_t> text;
    const int count = static_cast<int>(random() % 90);
    // Mostly ASCII runs, so the sixteen-unit copy is taken and then left.
    for (int k = 0; k < count; ++k) text.push_back(random() % 4 ? u'a' + static_cast<char16_t>(random() % 26)
                                                                 : units[random() % (round % 3 ? 15 : 16)]);
    std::string bytes = utf16(text, round % 2 == 0);
    if (round % 7 == 0) bytes += 'x';  // an odd last byte
    expect_like_plain(bytes, "round " + std::to_string(round));
    if (testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace qb
