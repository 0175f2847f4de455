#include "files/file_error.h"

namespace qb {

std::string_view error_code(FileError error) {
  switch (error) {
    case FileError::CannotRead: return "cannot_read";
    case FileError::TooBig: return "too_big";
    case FileError::NotText: return "not_text";
    case FileError::OtherEncoding: return "other_encoding";
    case FileError::CannotWrite: return "cannot_write";
    case FileError::FileExists: return "file_exists";
    case FileError::FolderExists: return "folder_exists";
    case FileError::ReadOnly: return "read_only";
    case FileError::ChangedOnDisk: return "changed_on_disk";
    case FileError::FolderGone: return "folder_gone";
    case FileError::NotFound: return "not_found";
  }
  return "cannot_write";
}

}  // namespace qb
