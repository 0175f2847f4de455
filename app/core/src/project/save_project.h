#pragma once
// The first save of a project: a new folder with every file of the project,
// written all or nothing.
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "files/file_error.h"
#include "files/safe_write.h"

namespace qb {

// One file of a project to save.
struct NamedFile {
  std::string name;  // inside the project folder
  std::string text;  // ignored for pictures
  bool picture = false;  // the bytes come from picture_bytes(name)
  bool bom = false;
  std::string encoding;  // empty: utf8
  std::string eol;       // empty: lf
};

struct SavedProject {
  std::string folder;               // forward slashes
  std::vector<std::string> paths;   // the written files, in the order given
};

// What one command made, in the order of making, so a failure can take it
// all away again.
struct UndoRecord {
  std::vector<std::filesystem::path> folders;
  std::vector<std::filesystem::path> files;
};

// Writes each file into `folder` in turn, stopping at the first failure;
// every written path goes into `undo`. Pictures come from picture_bytes with
// the gallery folder. Answers the written paths.
Result<std::vector<std::string>> write_named_files(const std::filesystem::path& folder,
                                                   std::span<const NamedFile> files, MustNotExist must_not_exist,
                                                   UndoRecord& undo, const std::filesystem::path& gallery);

// Removes what a failed save made: its files, last first, then its folders
// that are empty again. Errors are ignored.
void undo_created(const UndoRecord& undo);

// FolderExists when the folder was already there, CannotWrite otherwise.
FileError create_error_code(std::error_code error);

// The parent a new project folder may be made in: an absolute path to an
// existing folder.
bool is_usable_parent(std::string_view parent);

// Makes `parent`/clean_folder_name(`name`) and writes the files into it:
// CannotWrite or FolderExists, with nothing left behind on failure.
Result<SavedProject> save_project(std::string_view parent, std::string_view name, std::span<const NamedFile> files,
                                  const std::filesystem::path& gallery);

}  // namespace qb
