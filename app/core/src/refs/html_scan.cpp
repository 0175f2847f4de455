// File names in the attributes of pages and SVG pictures, and in a page's
// `srcset`, `style` attributes and `<style>` blocks. Values are taken as
// written: a browser would decode character references, so an `&` in a new
// name must never be written raw (see the stop characters).
#include <array>
#include <cstring>
#include <span>

#include "project/html_tags.h"
#include "refs/scanners.h"

namespace qb {
namespace {

using sv = std::string_view;

bool is_space(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

constexpr std::array<sv, 6> kPageAttributes = {"href", "src", "poster", "data", "action", "xlink:href"};
constexpr std::array<sv, 2> kSvgAttributes = {"href", "xlink:href"};

// How the value was written decides what would end it; `&` is added since a
// raw `&` can start a character reference (`&deg.png` reads as `°.png`).
std::string attribute_stops(sv text, sv value) {
  const std::size_t at = static_cast<std::size_t>(value.data() - text.data());
  const char before = at > 0 ? text[at - 1] : '\0';
  if (before == '"' || before == '\'') return std::string{before, '&'};
  return std::string(" \t\n\r\f\"'=<>`&");
}

std::size_t offset_of(sv text, sv part) { return static_cast<std::size_t>(part.data() - text.data()); }

void add_raw(std::vector<RawReference>& out, std::size_t from, std::size_t to, std::string stops) {
  RawReference raw;
  raw.stop_chars = std::move(stops);
  raw.from = from;
  raw.to = to;
  out.push_back(std::move(raw));
}

void scan_srcset(sv text, sv value, const std::string& stops, std::vector<RawReference>& out) {
  const std::size_t base = offset_of(text, value);
  const std::string candidate_stops = stops + " \t\n\r\f,";
  std::size_t i = 0;
  const std::size_t n = value.size();
  while (i < n) {
    while (i < n && (is_space(value[i]) || value[i] == ',')) ++i;
    if (i >= n) break;
    const std::size_t start = i;
    while (i < n && !is_space(value[i])) ++i;
    std::size_t end = i;
    while (end > start && value[end - 1] == ',') --end;
    if (end == i && i < n) {
      // Descriptors run to the next comma outside parentheses.
      int depth = 0;
      while (i < n) {
        const char c = value[i++];
        if (c == '(') ++depth;
        if (c == ')' && depth > 0) --depth;
        if (c == ',' && depth == 0) break;
      }
    }
    if (end > start) add_raw(out, base + start, base + end, candidate_stops);
  }
}

std::size_t find_style_end(sv text, std::size_t from) {
  while (from < text.size()) {
    const void* hit = std::memchr(text.data() + from, '<', text.size() - from);
    if (!hit) return text.size();
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
    if (text.size() - at >= 7 && text[at + 1] == '/') {
      bool same = true;
      for (std::size_t k = 0; k < 5 && same; ++k) {
        char c = text[at + 2 + k];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        same = c == "style"[k];
      }
      if (same) return at;
    }
    from = at + 1;
  }
  return text.size();
}

}  // namespace

void scan_html_references(sv text, HtmlAttributes list, PageExtras extras, std::vector<RawReference>& out) {
  const std::vector<HtmlTag> tags = html_scan_open(text);
  const std::span<const sv> names =
      list == HtmlAttributes::Page ? std::span<const sv>(kPageAttributes) : std::span<const sv>(kSvgAttributes);
  for (const HtmlTag& tag : tags) {
    if (tag.closing || tag.name == "!doctype") continue;
    for (sv name : names) {
      if (name == "data" && tag.name != "object") continue;
      const auto value = attribute_value(tag, name);
      if (!value || value->empty()) continue;
      add_raw(out, offset_of(text, *value), offset_of(text, *value) + value->size(), attribute_stops(text, *value));
    }
    if (extras == PageExtras::No) continue;
    if (const auto srcset = attribute_value(tag, "srcset"); srcset && !srcset->empty())
      scan_srcset(text, *srcset, attribute_stops(text, *srcset), out);
    if (const auto style = attribute_value(tag, "style"); style && !style->empty())
      scan_css_references(*style, offset_of(text, *style), ScanMode::Css, attribute_stops(text, *style), AtRules::No,
                          out);
    if (tag.name == "style") {
      const std::size_t end = find_style_end(text, tag.end);
      scan_css_references(text.substr(tag.end, end - tag.end), tag.end, ScanMode::Css, "", AtRules::Yes, out);
    }
  }
}

}  // namespace qb
