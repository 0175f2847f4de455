#pragma once
// Scanning only the given texts of a project that has no folder (paths
// `__new/<id>/...`), or the saved texts of a plan: the texts are moved under
// a fixed root that nothing looks up, scanned, and given their paths back.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "refs/walk.h"

namespace qb {

// The fixed root the texts are scanned under; no walk asks the disk about it.
inline constexpr std::string_view kTextsOnlyRoot = "/quillbay-no-folder";

// The text under `substitute` when its path is `root` + `/` + at least one
// more byte (compared byte for byte); the new path maps back to the given one.
std::optional<OpenText> reroot_open_text(const OpenText& text, const std::string& root, const std::string& substitute,
                                         std::map<std::string, std::string>& path_map);

ReferenceScan collect_unwalked(const std::string& root, const std::string& target, const std::string& new_name,
                               const std::vector<OpenText>& open);

}  // namespace qb
