#pragma once
// A learner's `<meta http-equiv="refresh">` would reload the My page frame on
// its own clock, again and again; the frame loads only when the app asks. The
// served page keeps the tag but with its keyword turned into one the browser
// does not act on.
#include <cstddef>
#include <string_view>
#include <vector>

namespace qb {

// What goes in front of a refresh keyword so the browser passes it over. The
// page helper turns the same tags of an edited page the same way, so a morph
// finds the served tag unchanged.
inline constexpr std::string_view kRefreshDisarm = "x-qb-";

// The offsets, ascending, of the `http-equiv` values of the page's meta tags
// whose keyword is "refresh" (ASCII case-insensitive, as the browser reads
// it); each gets kRefreshDisarm inserted before it.
std::vector<std::size_t> refresh_keywords(std::string_view page);

}  // namespace qb
