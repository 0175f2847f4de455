#pragma once
// The folders of open projects: the only places outside paths from the page
// may lead to (the preview's disk route, showing a folder, opening a page in
// the browser, renaming).
#include <string>

namespace qb {

struct AppState;

// Stored canonical when the folder can be made canonical, else as given;
// an equal path is stored once.
void add_allowed_root(AppState& state, const std::string& folder);
void remove_allowed_root(AppState& state, const std::string& folder);

// The canonical form of `path` lies at or below a root, component by
// component. False for any path that cannot be made canonical.
bool is_inside_allowed_root(AppState& state, const std::string& path);

}  // namespace qb
