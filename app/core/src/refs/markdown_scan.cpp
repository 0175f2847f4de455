// Links in Markdown: raw HTML is searched like a page, then every `](`
// destination; code blocks and code spans are blanked first, since a name
// shown as code names nothing.
#include <string>

#include "refs/scanners.h"

namespace qb {
namespace {

using sv = std::string_view;

bool is_space(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// Newlines stay and each other byte becomes one space, so the copy keeps the length, the offsets
// and the lines of the text.
void blank(std::string& s, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i)
    if (s[i] != '\n') s[i] = ' ';
}

std::size_t run_length(sv s, std::size_t i, char c) {
  std::size_t j = i;
  while (j < s.size() && s[j] == c) ++j;
  return j - i;
}

// Inline code spans on one line: a run of backticks and the next run of the
// same length.
void blank_code_spans(std::string& s, std::size_t from, std::size_t to) {
  std::size_t i = from;
  while (i < to) {
    if (s[i] != '`') {
      ++i;
      continue;
    }
    const std::size_t open = run_length(sv(s).substr(0, to), i, '`');
    std::size_t j = i + open;
    std::size_t close_end = sv::npos;
    while (j < to) {
      if (s[j] != '`') {
        ++j;
        continue;
      }
      const std::size_t run = run_length(sv(s).substr(0, to), j, '`');
      if (run == open) {
        close_end = j + run;
        break;
      }
      // A run of another length is content of the span: in ``a`b`` the single backtick is passed
      // over and the span ends at the last pair.
      j += run;
    }
    if (close_end == sv::npos) {
      // No run of equal length follows on this line, so these backticks are plain text; the search
      // goes on behind them, where a run of another length can still open a span.
      i += open;
    } else {
      blank(s, i, close_end);
      i = close_end;
    }
  }
}

std::string blank_code(sv text) {
  std::string s(text);
  char fence = 0;
  std::size_t fence_length = 0;
  std::size_t line = 0;
  while (line < s.size()) {
    std::size_t end = s.find('\n', line);
    if (end == std::string::npos) end = s.size();
    std::size_t indent = 0;
    while (line + indent < end && s[line + indent] == ' ') ++indent;
    const std::size_t first = line + indent;
    const char c = first < end ? s[first] : '\0';
    // Four or more spaces of indent give a run of 0, so such a line neither opens nor closes a
    // fence.
    const std::size_t run = indent < 4 && (c == '`' || c == '~') ? run_length(sv(s).substr(0, end), first, c) : 0;
    if (fence) {
      // Closing takes the same character and at least the opening length, so ``` inside a ~~~
      // block is content. A fence left open blanks the rest of the text.
      if (c == fence && run >= fence_length) fence = 0;
      blank(s, line, end);
    } else if (run >= 3) {
      fence = c;
      fence_length = run;
      blank(s, line, end);
    } else {
      blank_code_spans(s, line, end);
    }
    line = end + 1;
  }
  return s;
}

}  // namespace

void scan_markdown_references(sv text, std::vector<RawReference>& out) {
  const std::string blanked = blank_code(text);
  const sv s = blanked;
  // The HTML scan works on the copy, whose offsets are those of the text.
  std::vector<RawReference> html;
  scan_html_references(s, HtmlAttributes::Page, PageExtras::Yes, html);
  out.insert(out.end(), std::make_move_iterator(html.begin()), std::make_move_iterator(html.end()));

  // Going on right behind this `](`, not behind its destination, finds both links of
  // `[![a](b.png)](c.html)`.
  for (std::size_t at = s.find("]("); at != sv::npos; at = s.find("](", at + 2)) {
    std::size_t i = at + 2;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i < s.size() && s[i] == '<') {
      const std::size_t start = i + 1;
      std::size_t j = start;
      while (j < s.size() && s[j] != '>' && s[j] != '<' && s[j] != '\n') ++j;
      if (j < s.size() && s[j] == '>' && j > start) {
        RawReference raw;
        raw.stop_chars = "<>\n";
        raw.from = start;
        raw.to = j;
        out.push_back(std::move(raw));
      }
      continue;
    }
    const std::size_t start = i;
    int depth = 0;
    while (i < s.size()) {
      const auto c = static_cast<unsigned char>(s[i]);
      if (is_space(s[i]) || c < 32 || c == 127) break;
      if (s[i] == '\\') {
        // A backslash takes the next byte along, so `\)` does not end the destination; the cap
        // matters when the backslash is the last byte.
        i = std::min(i + 2, s.size());
        continue;
      }
      // Balanced parentheses belong to the destination: `](a(1).png)` gives `a(1).png`, since the
      // second `)` is met at depth 0.
      if (s[i] == '(') ++depth;
      if (s[i] == ')') {
        if (depth == 0) break;
        --depth;
      }
      ++i;
    }
    if (i > start) {
      RawReference raw;
      raw.stop_chars = " \t\n\r()<>";
      raw.from = start;
      raw.to = i;
      out.push_back(std::move(raw));
    }
  }
}

}  // namespace qb
