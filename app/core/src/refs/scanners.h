#pragma once
// The light scanners of each kind of text. Each appends the candidates it
// finds to one list; none of them fails, and text a scanner cannot
// understand gives no candidate.
#include <string_view>
#include <vector>

#include "refs/reference.h"

namespace qb {

enum class AtRules { No, Yes };

void scan_script_references(std::string_view text, std::vector<RawReference>& out);

// `css` is the style text, found at `base` in the scanned text; `extra_stops`
// are the stop characters of the place it sits in (an attribute's quote).
void scan_css_references(std::string_view css, std::size_t base, ScanMode mode, std::string_view extra_stops,
                         AtRules at_rules, std::vector<RawReference>& out);

enum class PageExtras { No, Yes };
enum class HtmlAttributes { Page, Svg };

void scan_html_references(std::string_view text, HtmlAttributes list, PageExtras extras,
                          std::vector<RawReference>& out);

void scan_markdown_references(std::string_view text, std::vector<RawReference>& out);

}  // namespace qb
