#pragma once
// Save a copy: a new project folder holding everything of an existing one,
// with the open texts written over the copies.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_error.h"
#include "project/save_project.h"

namespace qb {

inline constexpr std::size_t kCopyMaxFiles = 500;
inline constexpr std::uint64_t kCopyMaxBytes = 524'288'000;  // 500 MiB

// What a copy will make, relative to the source, each list in the order found
// (a parent folder always before its sub-folders).
struct CopyPlan {
  std::vector<std::string> folders;
  std::vector<std::string> files;
};

// Walks the source depth first, leaving out dot-named entries, links and
// anything that is neither a folder nor a regular file: CannotWrite when a
// folder cannot be listed, TooBig past the limits.
Result<CopyPlan> plan_copy(const std::filesystem::path& source);

// Makes the plan's folders and copies its files into `target`, recording each
// in `undo`; stops at the first failure.
Result<void> copy_tree(const std::filesystem::path& source, const std::filesystem::path& target,
                       const CopyPlan& plan, UndoRecord& undo);

// The body of save_copy: CannotWrite, FolderExists or TooBig; nothing is made
// before the whole source was measured, and a failure removes what was made.
Result<SavedProject> copy_project_folder(std::string_view folder, std::string_view parent, std::string_view name,
                                         std::span<const NamedFile> files, const std::filesystem::path& gallery);

}  // namespace qb
