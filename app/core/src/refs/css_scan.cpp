// `url(...)` and the imports of style sheets, SCSS and LESS. Comments are
// blanked first on a copy, so a `url()` inside one is never seen while the
// offsets stay those of the text.
#include <string>

#include "refs/scanners.h"

namespace qb {
namespace {

using sv = std::string_view;

bool is_space(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
bool is_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Matches `url(` in any letter case, but only as a word of its own: `curl(` and `my-url(` are
// refused because of the character before the `u`.
bool url_at(sv s, std::size_t i) {
  if (i + 4 > s.size()) return false;
  if (lower(s[i]) != 'u' || lower(s[i + 1]) != 'r' || lower(s[i + 2]) != 'l' || s[i + 3] != '(') return false;
  if (i == 0) return true;
  const char before = s[i - 1];
  return !is_alnum(before) && before != '-' && before != '_';
}

// Past the string starting at `i`, or at the line feed or end that cut it
// short (`ended` false).
std::size_t skip_string(sv s, std::size_t i, bool& ended) {
  const char quote = s[i];
  for (std::size_t j = i + 1; j < s.size(); ++j) {
    // The character after a backslash is stepped over, so an escaped quote does not end the string
    // and an escaped line feed does not cut it short.
    if (s[j] == '\\') {
      ++j;
    } else if (s[j] == quote) {
      ended = true;
      return j + 1;
    } else if (s[j] == '\n') {
      ended = false;
      return j;
    }
  }
  ended = false;
  return s.size();
}

std::size_t skip_space(sv s, std::size_t i) {
  while (i < s.size() && is_space(s[i])) ++i;
  return i;
}

std::string blank_comments(sv css, ScanMode mode) {
  std::string s(css);
  const bool line_comments = mode == ScanMode::Scss || mode == ScanMode::Less;
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '"' || c == '\'') {
      bool ended = false;
      i = skip_string(s, i, ended);
    } else if (url_at(s, i)) {
      i = skip_space(s, i + 4);
      // Leaves `i` on the quote for the string branch of the next turn, so a `)` inside the quotes
      // does not end the url.
      if (i < s.size() && (s[i] == '"' || s[i] == '\'')) continue;
      const std::size_t close = s.find(')', i);
      i = close == sv::npos ? s.size() : close + 1;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      const std::size_t close = s.find("*/", i + 2);
      const std::size_t end = close == sv::npos ? s.size() : close + 2;
      s.replace(i, end - i, end - i, ' ');
      i = end;
    } else if (line_comments && c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      const std::size_t feed = s.find('\n', i);
      const std::size_t end = feed == sv::npos ? s.size() : feed;
      s.replace(i, end - i, end - i, ' ');
      i = end;
    } else {
      ++i;
    }
  }
  return s;
}

}  // namespace

// Walks the blanked copy once and appends to `out` in text order. Strings outside `url(` and the
// import rules are skipped whole, so `content: "url(x)"` yields nothing. `base` is added to both
// ends of a range, for a sheet that starts further into a larger text.
void scan_css_references(sv css, std::size_t base, ScanMode mode, sv extra_stops, AtRules at_rules,
                         std::vector<RawReference>& out) {
  const std::string blanked = blank_comments(css, mode);
  const sv s = blanked;
  auto add = [&](std::size_t from, std::size_t to, std::string stops, StyleImport import) {
    RawReference raw;
    raw.stop_chars = std::move(stops);
    raw.stop_chars += extra_stops;
    raw.from = base + from;
    raw.to = base + to;
    raw.style_import = import;
    out.push_back(std::move(raw));
  };
  // A quoted string as a candidate; answers where scanning goes on.
  auto quoted = [&](std::size_t i, StyleImport import, bool& ended) {
    const std::size_t end = skip_string(s, i, ended);
    // Without a closing quote there is no candidate, and scanning resumes just inside the string,
    // so a `url(` later on that line is still found.
    if (!ended) return i + 1;
    // The range leaves out the quotes: for `"a.css"` at 8, skip_string answers 15 and the
    // candidate is 9 to 14.
    add(i + 1, end - 1, std::string{s[i], '\\', '\n'}, import);
    return end;
  };

  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '"' || c == '\'') {
      bool ended = false;
      i = skip_string(s, i, ended);
    } else if (url_at(s, i)) {
      i = skip_space(s, i + 4);
      if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
        bool ended = false;
        i = quoted(i, StyleImport::None, ended);
        continue;
      }
      const std::size_t start = i;
      while (i < s.size() && s[i] != ')' && s[i] != '"' && s[i] != '\'' && !is_space(s[i])) ++i;
      // An empty `url()` gives no candidate.
      if (i > start) add(start, i, std::string(" \t\n\r\f()'\"\\"), StyleImport::None);
    } else if (c == '@' && at_rules == AtRules::Yes) {
      std::size_t j = i + 1;
      while (j < s.size() && (is_alnum(s[j]) || s[j] == '_' || s[j] == '-')) ++j;
      std::string keyword(s.substr(i + 1, j - i - 1));
      for (char& k : keyword) k = lower(k);
      i = j;
      const bool is_import = keyword == "import";
      // Other rules, such as `@media`, go back to the main loop right after the keyword, so urls
      // in them are still seen.
      if (!is_import && keyword != "use" && keyword != "forward") continue;
      // In SCSS all three keywords carry the import kind, in LESS only `@import`; other modes keep
      // None.
      StyleImport import = StyleImport::None;
      if (mode == ScanMode::Scss) import = StyleImport::Scss;
      if (mode == ScanMode::Less && is_import) import = StyleImport::Less;
      i = skip_space(s, i);
      // LESS allows options before the name, as in `@import (reference) "a.less"`; they must be
      // passed to reach the quote.
      if (mode == ScanMode::Less && i < s.size() && s[i] == '(') {
        const std::size_t close = s.find(')', i);
        i = skip_space(s, close == sv::npos ? s.size() : close + 1);
      }
      // `@import "a", "b"` gives two candidates, while `@use` and `@forward` stop after their
      // first string. `@import url(x)` has no quote here and is left to the url branch.
      while (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
        bool ended = false;
        i = quoted(i, import, ended);
        if (!ended) break;
        i = skip_space(s, i);
        if (!is_import || i >= s.size() || s[i] != ',') break;
        i = skip_space(s, i + 1);
      }
    } else {
      ++i;
    }
  }
}

}  // namespace qb
