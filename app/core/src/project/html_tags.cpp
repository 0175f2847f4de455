/*
 * Walks a page once from left to right, jumping from one `<` to the next, and turns what it reads
 * as tags into a list of names, attributes and offsets. The lookups work on that list, and the
 * attribute values stay views into the page text. Adding a style link joins the parts: scan the
 * page, compare the linked file names with the new one, and only if none matches pick a line from
 * the offset of the closing head, the opening body or the doctype, in that order.
 */
#include "project/html_tags.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <unicode/uchar.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "files/utf8.h"

namespace qb {
namespace {

using sv = std::string_view;

// Lower case is enough here, because a tag's name is lowered before it is looked up.
constexpr std::array<sv, 4> kRawTextElements = {"script", "style", "title", "textarea"};

bool is_space(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lower_copy(sv text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

// `at` must not exceed the text's length, or the unsigned subtraction would wrap and the loop
// would read past the end. Only the text's side is lowered, so the prefix has to be lower case
// already.
bool starts_with_nocase(sv text, std::size_t at, sv lower_prefix) {
  if (text.size() - at < lower_prefix.size()) return false;
  for (std::size_t i = 0; i < lower_prefix.size(); ++i)
    if (ascii_lower(text[at + i]) != lower_prefix[i]) return false;
  return true;
}

// The next `</name` at or after `from`, ignoring ASCII case. Scans for `<`
// only, so a long script is skipped with memchr rather than byte by byte.
std::size_t find_end_tag(sv text, std::size_t from, sv lower_name) {
  while (from < text.size()) {
    const void* hit = std::memchr(text.data() + from, '<', text.size() - from);
    if (!hit) return sv::npos;
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
    if (at + 1 < text.size() && text[at + 1] == '/' && starts_with_nocase(text, at + 2, lower_name)) return at;
    from = at + 1;
  }
  return sv::npos;
}

// Scans one tag whose name starts at `i`; answers false when the text ends
// before the tag does (the tag is dropped and the scan ends).
bool scan_tag_body(sv text, std::size_t i, HtmlTag& tag) {
  // The caller has seen a letter at `i`, so the name is not empty. Each turn of the loop below
  // returns or consumes at least one byte, so the scan cannot stall.
  const std::size_t n = text.size();
  const std::size_t name_start = i;
  while (i < n && !is_space(text[i]) && text[i] != '/' && text[i] != '>') ++i;
  tag.name = lower_copy(text.substr(name_start, i - name_start));
  while (true) {
    if (i >= n) return false;
    const char c = text[i];
    // A slash is only a separator here, so `<br/>` gives the name `br` and no attribute.
    if (is_space(c) || c == '/') {
      ++i;
      continue;
    }
    if (c == '>') {
      tag.end = i + 1;
      return true;
    }
    // The first byte belongs to the name whatever it is, even `=`.
    const std::size_t attr_start = i++;
    while (i < n && !is_space(text[i]) && text[i] != '/' && text[i] != '=' && text[i] != '>') ++i;
    HtmlAttribute attribute;
    attribute.name = lower_copy(text.substr(attr_start, i - attr_start));
    while (i < n && is_space(text[i])) ++i;
    if (i < n && text[i] == '=') {
      ++i;
      while (i < n && is_space(text[i])) ++i;
      if (i >= n) return false;
      const char quote = text[i];
      if (quote == '"' || quote == '\'') {
        // Only the matching quote ends a quoted value, so the `>` in `title="a > b"` does not end
        // the tag.
        const std::size_t close = text.find(quote, i + 1);
        if (close == sv::npos) return false;
        attribute.value = text.substr(i + 1, close - i - 1);
        i = close + 1;
      } else {
        // An unquoted value keeps its slashes: `href=css/a.css` is read whole, and `href=x/>`
        // gives `x/`. In `href=>` the value is empty but still counts as written with `=`.
        const std::size_t value_start = i;
        while (i < n && !is_space(text[i]) && text[i] != '>') ++i;
        attribute.value = text.substr(value_start, i - value_start);
      }
      attribute.has_value = true;
    } else {
      attribute.value = text.substr(i, 0);
    }
    tag.attributes.push_back(std::move(attribute));
  }
}

// `rel` holds a list of words, so `alternate stylesheet` matches too. The length test demands the
// whole word: `stylesheets` has 11 letters and fails.
bool rel_says_stylesheet(sv rel) {
  std::size_t i = 0;
  while (i < rel.size()) {
    while (i < rel.size() && is_space(rel[i])) ++i;
    const std::size_t start = i;
    while (i < rel.size() && !is_space(rel[i])) ++i;
    const sv token = rel.substr(start, i - start);
    if (token.size() == 10 && starts_with_nocase(token, 0, "stylesheet")) return true;
  }
  return false;
}

// The line feeds before an offset also give its line number, counted from 0.
std::size_t line_feeds_before(sv text, std::size_t at) {
  return static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

// The spaces and tabs that begin the line holding offset `at`.
sv indent_of_line(sv text, std::size_t at) {
  // Offset 0 is handled apart because `at - 1` would wrap. The tag need not come first on its
  // line: for the `</head>` in `  <p></head>` the indent is still two spaces.
  const std::size_t feed = at == 0 ? sv::npos : text.rfind('\n', at - 1);
  std::size_t i = feed == sv::npos ? 0 : feed + 1;
  const std::size_t start = i;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  return text.substr(start, i - start);
}

// `length` receives the byte length of the character at `at`, or 0 for ill-formed UTF-8. Callers
// step by it, so a space of several bytes is trimmed whole.
bool is_unicode_space_at(sv text, std::size_t at, std::size_t& length) {
  char32_t code_point = 0;
  length = utf8_sequence(text.substr(at), code_point);
  return length > 0 && u_isUWhiteSpace(static_cast<UChar32>(code_point));
}

sv trim_unicode_space(sv text) {
  std::size_t length = 0;
  std::size_t start = 0;
  while (start < text.size() && is_unicode_space_at(text, start, length)) start += length;
  // The text is only decoded forwards, so the end is where the last character that is not a space
  // stopped. For ` a b ` start is 1 and end moves to 2, then to 4, which leaves `a b`.
  std::size_t end = start;
  for (std::size_t i = start; i < text.size();) {
    const bool space = is_unicode_space_at(text, i, length);
    if (length == 0) length = 1;  // an invalid byte is not whitespace
    i += length;
    if (!space) end = i;
  }
  return text.substr(start, end - start);
}

}  // namespace

std::vector<HtmlTag> html_scan_open(sv text) {
  std::vector<HtmlTag> tags;
  const std::size_t n = text.size();
  std::size_t p = 0;
  while (p < n) {
    const void* hit = std::memchr(text.data() + p, '<', n - p);
    if (!hit) break;
    const std::size_t s = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
    if (text.compare(s, 4, "<!--") == 0) {
      // Searching from s + 2 makes `<!-->` and `<!--->` complete comments.
      const std::size_t close = text.find("-->", s + 2);
      if (close == sv::npos) break;
      p = close + 3;
      continue;
    }
    if (s + 1 < n && (text[s + 1] == '!' || text[s + 1] == '?')) {
      const std::size_t close = text.find('>', s);
      if (close == sv::npos) break;
      const std::size_t e = close + 1;
      // Only a doctype is kept, since a link can be placed below it; other `<!` and `<?`
      // constructs are skipped up to their first `>`.
      if (e - s >= 9 && starts_with_nocase(text, s, "<!doctype")) {
        HtmlTag tag;
        tag.name = "!doctype";
        tag.start = s;
        tag.end = e;
        tags.push_back(std::move(tag));
      }
      p = e;
      continue;
    }
    const bool closing = s + 1 < n && text[s + 1] == '/';
    const std::size_t name_start = s + (closing ? 2 : 1);
    // A `<` without a letter after it, as in `a < b`, is text. Moving on by one byte still finds
    // the tag in `<<p>`.
    if (name_start >= n || !is_letter(text[name_start])) {
      p = s + 1;
      continue;
    }
    HtmlTag tag;
    tag.start = s;
    tag.closing = closing;
    // An unfinished tag ends the scan, but the tags collected before it are still returned.
    if (!scan_tag_body(text, name_start, tag)) break;
    p = tag.end;
    const bool raw_text =
        !closing && std::find(kRawTextElements.begin(), kRawTextElements.end(), tag.name) != kRawTextElements.end();
    if (raw_text) {
      // Nothing inside a script, style block, title or text area is a tag.
      p = find_end_tag(text, p, tag.name);
      // The push comes after the search because it moves the tag whose name the search reads. `p`
      // now stands on the end tag's `<`, so the next turn lists that tag as well.
      tags.push_back(std::move(tag));
      if (p == sv::npos) break;
      continue;
    }
    tags.push_back(std::move(tag));
  }
  return tags;
}

std::optional<sv> attribute_value(const HtmlTag& tag, sv name) {
  for (const HtmlAttribute& attribute : tag.attributes)
    if (attribute.name == name) return attribute.value;
  return std::nullopt;
}

std::vector<sv> linked_stylesheets(const std::vector<HtmlTag>& tags) {
  std::vector<sv> hrefs;
  for (const HtmlTag& tag : tags) {
    if (tag.closing || tag.name != "link") continue;
    const auto rel = attribute_value(tag, "rel");
    if (!rel || !rel_says_stylesheet(*rel)) continue;
    if (const auto href = attribute_value(tag, "href")) hrefs.push_back(*href);
  }
  return hrefs;
}

sv href_file_part(sv href) {
  // ` a.css?v=2 ` becomes `a.css`, and a bare fragment such as `#top` becomes empty.
  const sv trimmed = trim_unicode_space(href);
  return trimmed.substr(0, trimmed.find_first_of("?#"));
}

std::string unicode_lower(sv text) {
  // Plain ASCII skips ICU with the same result. The root locale keeps the rest independent of the
  // user's language, so Turkish settings cannot turn `I` into a dotless i.
  bool ascii = true;
  for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return lower_copy(text);
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

std::optional<LinkPlace> add_link(sv html, sv css_file) {
  const std::vector<HtmlTag> tags = html_scan_open(html);
  const std::string wanted = unicode_lower(css_file);
  for (sv href : linked_stylesheets(tags)) {
    sv name = href_file_part(href);
    // One leading `./` is dropped, so `./Style.css` matches `style.css`, while `css/style.css`
    // stays a different file.
    if (name.size() >= 2 && name.substr(0, 2) == "./") name.remove_prefix(2);
    if (unicode_lower(name) == wanted) return std::nullopt;
  }
  std::string link = "<link rel=\"stylesheet\" href=\"";
  link += css_file;
  link += "\">";

  const auto first = [&](sv name, bool closing) -> const HtmlTag* {
    for (const HtmlTag& tag : tags)
      if (tag.name == name && tag.closing == closing) return &tag;
    return nullptr;
  };
  LinkPlace place;
  if (const HtmlTag* head_end = first("head", true)) {
    place.line = line_feeds_before(html, head_end->start);
    place.text = std::string(indent_of_line(html, head_end->start)) + "  " + link;
  } else if (const HtmlTag* body = first("body", false)) {
    place.line = line_feeds_before(html, body->start);
    place.text = std::string(indent_of_line(html, body->start)) + link;
  } else if (const HtmlTag* doctype = first("!doctype", false)) {
    place.line = line_feeds_before(html, doctype->end - 1) + 1;
    place.text = std::move(link);
  } else {
    place.text = std::move(link);
  }
  return place;
}

}  // namespace qb
