#pragma once
// A light, forgiving tag scanner for the learner's pages: enough to find the
// style files a page links, where a new `<link>` line goes, and the file
// names in attributes, without a full HTML parser. It never fails; text it
// cannot read as a tag is plain text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

struct HtmlAttribute {
  std::string name;        // ASCII lower case
  std::string_view value;  // as written, no entity decoding; a span of the page text
  bool has_value = false;  // written with `=`; only then does `value` have a usable position
};

struct HtmlTag {
  std::string name;  // ASCII lower case; `!doctype` for a document type declaration
  std::vector<HtmlAttribute> attributes;
  std::size_t start = 0;  // offset of the `<`
  std::size_t end = 0;    // offset just past the `>`
  bool closing = false;
};

// Every tag of the text in document order. The attribute values point into
// `text`, which must outlive the list; releasing the list releases the tags.
std::vector<HtmlTag> html_scan_open(std::string_view text);

// The value of the first attribute with this (lower-case) name; an attribute
// written without `=` is found with the empty value.
std::optional<std::string_view> attribute_value(const HtmlTag& tag, std::string_view name);

// The `href` values of `<link rel="stylesheet">` tags, in document order.
std::vector<std::string_view> linked_stylesheets(const std::vector<HtmlTag>& tags);

// An href as a file name to look up: Unicode whitespace trimmed from both
// ends, then cut at the first `?` or `#`.
std::string_view href_file_part(std::string_view href);

// Full Unicode lower case (invalid UTF-8 becomes U+FFFD).
std::string unicode_lower(std::string_view text);

// Where the page's new link line goes: insert `text` and a line feed at the
// start of line `line` (from 0).
struct LinkPlace {
  std::uint64_t line = 0;
  std::string text;
};

// Nothing when the page already links `css_file` (ignoring case, with or
// without a leading `./`).
std::optional<LinkPlace> add_link(std::string_view html, std::string_view css_file);

}  // namespace qb
