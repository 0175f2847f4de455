#pragma once
// The pages in a file's own folder that name the file: a short, bounded look
// for the My page panel.
#include <cstdint>
#include <string>
#include <vector>

namespace qb {

inline constexpr std::uint64_t kPagesEntryBudget = 500;
inline constexpr std::size_t kPagesExamined = 50;

// Full page paths in page order; empty for a page or style-sheet path, a
// folder, a missing file, or a folder that cannot be listed. The caller has
// checked that the path lies in an open project.
std::vector<std::string> pages_using(const std::string& path);

// index.html (any letter case) first, then by lower-case name, then by name.
bool page_order(const std::string& a, const std::string& b);

}  // namespace qb
