#pragma once
// The folders of open projects: the only places outside paths from the page
// may lead to (the preview's disk route, showing a folder, opening a page in
// the browser, renaming).
#include <filesystem>
#include <string>

namespace qb {

struct AppState;

// Stored canonical when the folder can be made canonical, else as given;
// an equal path is stored once. A relative folder is ignored: it would name
// whatever folder the program happens to run in.
void add_allowed_root(AppState& state, const std::string& folder);
void remove_allowed_root(AppState& state, const std::string& folder);

// The canonical form of `path` lies at or below a root, component by
// component. False for any path that cannot be made canonical and for a
// relative path.
bool is_inside_allowed_root(AppState& state, const std::string& path);

// The same test for a path already canonical (the disk is not asked).
bool lies_inside_allowed_root(AppState& state, const std::filesystem::path& canonical);

}  // namespace qb
