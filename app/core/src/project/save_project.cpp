/*
 * Writes a project's files into a folder and takes them back when a step fails. save_project makes
 * the folder and passes it to write_named_files, which turns each entry into bytes, writes them
 * and notes the path in an UndoRecord. On failure undo_created empties the disk of what that
 * record lists. copy_project_folder shares these helpers to lay open texts over a copied tree.
 */
#include "project/save_project.h"

#include <sys/stat.h>
#include <unistd.h>

#include "files/paths.h"
#include "files/text_codec.h"
#include "project/names.h"
#include "project/pictures.h"

namespace qb {
namespace {

namespace fs = std::filesystem;

// Accepts a single path component only: joining an absolute name to a folder with fs::path would
// drop the folder altogether.
bool is_plain_file_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // A NUL would cut the name short at the system call and write another file.
  if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) return false;
  return !is_reserved_device_name(name);
}

}  // namespace

Result<std::vector<std::string>> write_named_files(const fs::path& folder, std::span<const NamedFile> files,
                                                   MustNotExist must_not_exist, UndoRecord& undo,
                                                   const fs::path& gallery) {
  std::vector<std::string> paths;
  paths.reserve(files.size());
  for (const NamedFile& file : files) {
    if (!is_plain_file_name(file.name)) return FileError::CannotWrite;
    // Declared outside the branch because `bytes` only views it and is still read by safe_write
    // below.
    Bytes encoded;
    ByteView bytes;
    if (file.picture) {
      const auto picture = picture_bytes(file.name, gallery);
      if (!picture) return FileError::CannotWrite;
      bytes = *picture;
    } else {
      auto text = encode_text(file.text, file.bom, file.encoding, file.eol);
      if (!text) return FileError::CannotWrite;
      encoded = std::move(text).value();
      bytes = encoded;
    }
    const fs::path path = folder / file.name;
    if (!safe_write(path, bytes, must_not_exist)) return FileError::CannotWrite;
    paths.push_back(slash_path_ref(path));
    // Noted only after the write succeeded, so undo does not unlink a file that was there before
    // and made a MustNotExist write fail.
    undo.files.push_back(path);
  }
  return paths;
}

// Files go first because rmdir refuses a folder with anything in it; the reverse order likewise
// reaches sub-folders before their parents.
void undo_created(const UndoRecord& undo) {
  for (auto it = undo.files.rbegin(); it != undo.files.rend(); ++it) ::unlink(it->c_str());
  for (auto it = undo.folders.rbegin(); it != undo.folders.rend(); ++it) {
    ::unlink((*it / ".DS_Store").c_str());
    // Only an empty folder goes: anything someone else put there stays.
    ::rmdir(it->c_str());
  }
}

FileError create_error_code(std::error_code error) {
  return error == std::errc::file_exists ? FileError::FolderExists : FileError::CannotWrite;
}

bool is_usable_parent(std::string_view parent) {
  if (parent.empty() || parent.front() != '/' || parent.find('\0') != std::string_view::npos) return false;
  return is_folder(fs::path(parent));
}

Result<SavedProject> save_project(std::string_view parent, std::string_view name, std::span<const NamedFile> files,
                                  const fs::path& gallery) {
  const std::string clean = clean_folder_name(name);
  if (clean.empty() || !is_usable_parent(parent)) return FileError::CannotWrite;
  const fs::path joined = fs::path(parent) / clean;
  // mkdir doubles as the existence test, leaving no gap between checking and making.
  if (::mkdir(joined.c_str(), 0777) != 0) return create_error_code(std::error_code(errno, std::generic_category()));
  auto resolved = canonical_path(joined);
  const fs::path folder = resolved ? std::move(resolved).value() : joined;

  UndoRecord undo;
  undo.folders.push_back(folder);
  auto paths = write_named_files(folder, files, MustNotExist::Yes, undo, gallery);
  if (!paths) {
    undo_created(undo);
    return FileError::CannotWrite;
  }
  return SavedProject{slash_path_ref(folder), std::move(paths).value()};
}

}  // namespace qb
