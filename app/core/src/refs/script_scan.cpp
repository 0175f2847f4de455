// Module specifiers and asset addresses in JavaScript and TypeScript: a
// tokenizer that knows comments, strings, templates and regular expressions
// well enough to never mistake one for another, then three token patterns.
#include <array>
#include <cstring>

#include "refs/scanners.h"

namespace qb {
namespace {

using sv = std::string_view;

// Other stands for text that is never a candidate: regular expressions, unterminated strings, and
// strings or templates holding a backslash or `${`. It still takes a place in the list, so the
// tokens on either side of it do not look adjacent.
enum class Kind : std::uint8_t { Word, Punct, String, Other };

// Offsets count bytes in the scanned text. An Other token's range includes its delimiters, and
// `quote` is set for String tokens only.
struct Token {
  Kind kind;
  std::size_t from;  // a string: just inside its quotes
  std::size_t to;
  char quote = 0;
};

bool is_space(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
// Bytes from 0x80 up count as identifier characters, so a name with multi-byte UTF-8 letters stays
// one word. Digits count too, which makes a number a Word.
bool is_ident(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '$' || c == '_' ||
         b >= 0x80;
}

// `)` and `]` are left out because they end a value: in `(a) / b` the slash divides.
constexpr sv kRegexPunct = "(,=:[!&|?{};+-*%<>~^";
// After these words a value is still to come, so `return /x/` holds a regular expression while `a
// /x/ b` holds two divisions.
constexpr std::array<sv, 14> kRegexWords = {"return", "typeof", "case",  "do",    "else",       "in",    "of",
                                            "new",    "delete", "void",  "throw", "instanceof", "yield", "await"};

// One pass from left to right. Spaces and comments leave no token, so neighbours in the list may
// lie far apart in the text. The text is only viewed and must outlive the tokenizer.
class Tokenizer {
 public:
  explicit Tokenizer(sv text) : t_(text), n_(text.size()) {}

  std::vector<Token> run() {
    std::size_t i = 0;
    while (i < n_) {
      const char c = t_[i];
      // The order of the tests matters: both comment forms come before the regular expression,
      // which would otherwise take their first slash.
      if (is_space(c)) {
        ++i;
      } else if (c == '/' && i + 1 < n_ && t_[i + 1] == '/') {
        i = line_comment_end(i);
      } else if (c == '/' && i + 1 < n_ && t_[i + 1] == '*') {
        i = block_comment_end(i);
      } else if (c == '"' || c == '\'') {
        i = string(i);
      } else if (c == '`') {
        i = template_literal(i);
      } else if (c == '/' && regex_may_start()) {
        i = regex(i);
      } else if (is_ident(c)) {
        const std::size_t start = i;
        while (i < n_ && is_ident(t_[i])) ++i;
        tokens_.push_back({Kind::Word, start, i});
      } else {
        tokens_.push_back({Kind::Punct, i, i + 1});
        ++i;
      }
    }
    // The list is moved out, so run() serves one call per tokenizer.
    return std::move(tokens_);
  }

 private:
  std::size_t line_comment_end(std::size_t i) const {
    const void* feed = std::memchr(t_.data() + i, '\n', n_ - i);
    return feed ? static_cast<std::size_t>(static_cast<const char*>(feed) - t_.data()) : n_;
  }

  std::size_t block_comment_end(std::size_t i) const {
    const std::size_t close = t_.find("*/", i + 2);
    return close == sv::npos ? n_ : close + 2;
  }

  // Past a quoted string, or at the line feed that ended it unterminated.
  // `clean` tells whether it ended and held no backslash.
  std::size_t skip_string(std::size_t i, bool& clean) const {
    const char quote = t_[i];
    clean = true;
    for (std::size_t j = i + 1; j < n_; ++j) {
      const char c = t_[j];
      if (c == '\\') {
        clean = false;
        // The escaped character is skipped unseen: an escaped quote does not end the string, nor
        // does a line feed after a backslash.
        ++j;
      } else if (c == quote) {
        return j + 1;
      } else if (c == '\n') {
        clean = false;
        return j;
      }
    }
    clean = false;
    return n_;
  }

  std::size_t string(std::size_t i) {
    bool clean = false;
    const std::size_t end = skip_string(i, clean);
    if (clean)
      tokens_.push_back({Kind::String, i + 1, end - 1, t_[i]});
    else
      tokens_.push_back({Kind::Other, i, end});
    return end;
  }

  // A `${...}` is code up to its matching `}`, with its own strings,
  // comments and nested templates: a `}` or backtick inside those neither
  // ends the substitution nor the template around it.
  std::size_t template_literal(std::size_t i) {
    // One frame per open level: template text, or the code of a `${`, where `depth` counts the
    // plain braces still open. In `${ {x:1} }` the inner `{` raises depth to 1, the first `}`
    // lowers it to 0 and the second pops the frame.
    struct Frame {
      bool code;
      std::size_t depth;
    };
    std::vector<Frame> frames{{false, 0}};
    bool clean = true;
    std::size_t j = i + 1;
    bool ended = false;
    while (j < n_ && !ended) {
      const char c = t_[j];
      // Pushing or popping a frame can invalidate `top`, so no branch uses it afterwards.
      Frame& top = frames.back();
      if (!top.code) {
        if (c == '\\') {
          clean = false;
          j += 2;
        } else if (c == '`') {
          frames.pop_back();
          ++j;
          ended = frames.empty();
        } else if (c == '$' && j + 1 < n_ && t_[j + 1] == '{') {
          clean = false;
          frames.push_back({true, 0});
          j += 2;
        } else {
          ++j;
        }
        continue;
      }
      if (c == '/' && j + 1 < n_ && t_[j + 1] == '/') {
        j = line_comment_end(j);
      } else if (c == '/' && j + 1 < n_ && t_[j + 1] == '*') {
        j = block_comment_end(j);
      } else if (c == '"' || c == '\'') {
        bool ignored = false;
        j = skip_string(j, ignored);
      } else if (c == '`') {
        frames.push_back({false, 0});
        ++j;
      } else if (c == '{') {
        ++top.depth;
        ++j;
      } else if (c == '}') {
        if (top.depth == 0)
          frames.pop_back();
        else
          --top.depth;
        ++j;
      } else {
        ++j;
      }
    }
    // A backslash as the very last character moves j one past the end.
    const std::size_t end = std::min(j, n_);
    if (ended && clean)
      tokens_.push_back({Kind::String, i + 1, end - 1, '`'});
    else
      tokens_.push_back({Kind::Other, i, end});
    return end;
  }

  // Decides from the last token alone whether a slash opens a regular expression or divides. With
  // no token yet nothing can be divided; after a String or Other token a value has just ended.
  bool regex_may_start() const {
    if (tokens_.empty()) return true;
    const Token& last = tokens_.back();
    const sv word = t_.substr(last.from, last.to - last.from);
    if (last.kind == Kind::Punct) return kRegexPunct.find(word[0]) != sv::npos;
    if (last.kind == Kind::Word)
      for (sv w : kRegexWords)
        if (word == w) return true;
    return false;
  }

  std::size_t regex(std::size_t i) {
    std::size_t j = i + 1;
    // Inside a class a slash is an ordinary character: `/[/]/` ends at its third slash, not its
    // second.
    bool in_class = false;
    while (j < n_ && t_[j] != '\n') {
      const char c = t_[j];
      if (c == '\\') {
        j += 2;
        continue;
      }
      if (c == '[') in_class = true;
      if (c == ']') in_class = false;
      if (c == '/' && !in_class) {
        // The flags are taken in as well, or the `g` of `/x/g` would become a Word.
        ++j;
        while (j < n_ && is_ident(t_[j])) ++j;
        break;
      }
      ++j;
    }
    j = std::min(j, n_);
    tokens_.push_back({Kind::Other, i, j});
    return j;
  }

  sv t_;
  std::size_t n_;
  std::vector<Token> tokens_;
};

}  // namespace

void scan_script_references(sv text, std::vector<RawReference>& out) {
  const std::vector<Token> tokens = Tokenizer(text).run();
  // These helpers answer false past the end of the list, so the patterns below can look ahead
  // without checking bounds.
  auto word = [&](std::size_t k, sv w) {
    return k < tokens.size() && tokens[k].kind == Kind::Word && text.substr(tokens[k].from, tokens[k].to - tokens[k].from) == w;
  };
  auto punct = [&](std::size_t k, char c) {
    return k < tokens.size() && tokens[k].kind == Kind::Punct && text[tokens[k].from] == c;
  };
  auto string = [&](std::size_t k) { return k < tokens.size() && tokens[k].kind == Kind::String; };
  auto add = [&](const Token& s, bool module) {
    RawReference raw;
    // The quote differs from string to string, so the stop characters are built for each one: what
    // would close it, start an escape or break the line.
    raw.stop_chars = {s.quote, '\\', '\n', '\r'};
    raw.from = s.from;
    raw.to = s.to;
    raw.module_specifier = module;
    out.push_back(std::move(raw));
  };

  for (std::size_t k = 0; k < tokens.size(); ++k) {
    if (tokens[k].kind != Kind::Word) continue;
    // After a dot the word is a property name, as in `loader.require("a")`, and not the keyword or
    // the global function.
    if (k > 0 && punct(k - 1, '.')) continue;
    // `from` covers both imports and re-exports. The call form needs a comma or `)` right after
    // the string, so `require("./a" + x)`, where the string is only part of the name, gives
    // nothing.
    if ((word(k, "import") || word(k, "from")) && string(k + 1)) {
      add(tokens[k + 1], true);
    } else if ((word(k, "import") || word(k, "require")) && punct(k + 1, '(') && string(k + 2) &&
               (punct(k + 3, ',') || punct(k + 3, ')'))) {
      add(tokens[k + 2], true);
    } else if (word(k, "new") && word(k + 1, "URL") && punct(k + 2, '(') && string(k + 3) && punct(k + 4, ',') &&
               word(k + 5, "import") && punct(k + 6, '.') && word(k + 7, "meta") && punct(k + 8, '.') &&
               word(k + 9, "url")) {
      // In `new URL("a.png", import.meta.url)` the address is the fourth token, k + 3. It is
      // marked as no module specifier.
      add(tokens[k + 3], false);
    }
  }
}

}  // namespace qb
