/*
 * Keeps the set of project folders and answers whether a path lies in one of them. Adding and
 * removing both resolve the folder before they change the set under its write lock, so a folder
 * added through a link is also removed through it while the link leads to the same place. The
 * tests take only the read lock and need a resolved path, since the components are compared as
 * plain text.
 */
#include "allowed_roots.h"

#include <algorithm>
#include <filesystem>

#include "app_state.h"
#include "files/paths.h"

namespace qb {
namespace {

std::string canonical_or_given(const std::string& folder) {
  auto canonical = canonical_path(folder);
  return canonical ? canonical->native() : folder;
}

// `path` is `root` or lies below it; both canonical, compared by components
// so /site2 is not inside /site.
bool starts_with_components(const std::filesystem::path& path, const std::filesystem::path& root) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    if (r->empty()) continue;  // a trailing separator on the root
    // The end is tested before the component is read, since the root may be the longer one: /site
    // against root /site/css runs out here and is outside, while /site/a.css against root /site
    // matches both components and is inside.
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

bool is_absolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

}  // namespace

void add_allowed_root(AppState& state, const std::string& folder) {
  if (!is_absolute(folder)) return;
  const std::string root = canonical_or_given(folder);
  auto roots = state.allowed_roots.write();
  // The set's own lookup would match only identical strings, so each root is tried with
  // paths_equal, the same test that removal uses.
  const bool known = std::any_of(roots->begin(), roots->end(), [&](const std::string& r) { return paths_equal(std::string_view(r), std::string_view(root)); });
  if (!known) roots->insert(root);
}

void remove_allowed_root(AppState& state, const std::string& folder) {
  if (!is_absolute(folder)) return;
  const std::string root = canonical_or_given(folder);
  auto roots = state.allowed_roots.write();
  std::erase_if(*roots, [&](const std::string& r) { return paths_equal(std::string_view(r), std::string_view(root)); });
}

bool is_inside_allowed_root(AppState& state, const std::string& path) {
  if (!is_absolute(path)) return false;
  // The disk is touched outside the lock.
  auto canonical = canonical_path(path);
  if (!canonical) return false;
  return lies_inside_allowed_root(state, *canonical);
}

bool lies_inside_allowed_root(AppState& state, const std::filesystem::path& canonical) {
  auto roots = state.allowed_roots.read();
  return std::any_of(roots->begin(), roots->end(), [&](const std::string& root) {
    return starts_with_components(canonical, std::filesystem::path(root));
  });
}

}  // namespace qb
