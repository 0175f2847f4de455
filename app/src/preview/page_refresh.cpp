#include "page_refresh.h"

#include <algorithm>
#include <cctype>

#include "kinds/kinds.h"
#include "project/html_tags.h"

namespace qb {
namespace {

// Most pages have no such attribute at all; they are not scanned for tags.
bool mentions_http_equiv(std::string_view page) {
  constexpr std::string_view kWord = "http-equiv";
  for (std::size_t at = page.find_first_of("hH"); at != std::string_view::npos; at = page.find_first_of("hH", at + 1)) {
    if (page.size() - at >= kWord.size() && equals_ascii_nocase(page.substr(at, kWord.size()), kWord)) return true;
  }
  return false;
}

}  // namespace

std::vector<std::size_t> refresh_keywords(std::string_view page) {
  std::vector<std::size_t> offsets;
  if (!mentions_http_equiv(page)) return offsets;
  for (const HtmlTag& tag : html_scan_open(page)) {
    if (tag.closing || tag.name != "meta") continue;
    // The browser reads the first of repeated attributes only.
    const auto first = std::find_if(tag.attributes.begin(), tag.attributes.end(),
                                    [](const HtmlAttribute& a) { return a.name == "http-equiv"; });
    if (first == tag.attributes.end() || !first->has_value) continue;
    if (!equals_ascii_nocase(first->value, "refresh")) continue;
    offsets.push_back(static_cast<std::size_t>(first->value.data() - page.data()));
  }
  return offsets;
}

}  // namespace qb
