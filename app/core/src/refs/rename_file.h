#pragma once
// Giving a file a new name inside its own folder, never replacing another
// file. A change of letter case only goes through a temporary name, so it
// also works where the file system ignores case.
#include <filesystem>
#include <functional>
#include <string>

#include "files/file_error.h"
#include "files/rename.h"

namespace qb {

// Whether a path lies inside one of the folders the page opened.
using InsideRoots = std::function<bool(const std::string& path)>;

// The new path (the canonical folder and the new name), or NotFound,
// FileExists or CannotWrite. `\` is a name character.
Result<std::filesystem::path> rename_in_folder(const std::string& from, const std::string& to,
                                               const InsideRoots& inside, const RenameOps& ops);

}  // namespace qb
