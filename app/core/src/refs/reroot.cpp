/*
 * Scans a set of given texts without walking a disk folder. Texts below the root are copied under
 * a substitute root, searched there, and the results get their given paths back through a map
 * filled during the move.
 */
#include "refs/reroot.h"

namespace qb {
namespace {

// The rest of `path` after `root` and a `/`, when it is not empty.
std::optional<std::string> rest_below(const std::string& path, const std::string& root) {
  // For root `/p`, `/p/a.html` gives `a.html`, while `/pq/a.html` and `/p/` give nothing. A root
  // that itself ends in `/` would not match `/p/a.html`, so it must come without one.
  if (path.size() <= root.size() + 1 || path.compare(0, root.size(), root) != 0 || path[root.size()] != '/')
    return std::nullopt;
  return path.substr(root.size() + 1);
}

}  // namespace

std::optional<OpenText> reroot_open_text(const OpenText& text, const std::string& root, const std::string& substitute,
                                         std::map<std::string, std::string>& path_map) {
  auto rest = rest_below(text.path, root);
  if (!rest) return std::nullopt;
  OpenText moved{substitute + "/" + *rest, text.text};
  path_map[moved.path] = text.path;
  return moved;
}

ReferenceScan collect_unwalked(const std::string& root, const std::string& target, const std::string& new_name,
                               const std::vector<OpenText>& open) {
  const std::string substitute(kTextsOnlyRoot);
  auto rest = rest_below(target, root);
  if (!rest) return {};
  std::map<std::string, std::string> path_map;
  std::vector<OpenText> moved;
  for (const OpenText& text : open)
    if (auto rerooted = reroot_open_text(text, root, substitute, path_map)) moved.push_back(std::move(*rerooted));

  ReferenceScan scan = walk_references(substitute, substitute + "/" + *rest, new_name, moved, DiskWalk::No);
  std::vector<ReferenceFile> kept;
  for (ReferenceFile& file : scan.files) {
    auto given = path_map.find(file.path);
    // A result whose path is not in the map belongs to none of the moved texts and is dropped.
    if (given == path_map.end()) continue;
    file.path = given->second;
    kept.push_back(std::move(file));
  }
  scan.files = std::move(kept);
  return scan;
}

}  // namespace qb
