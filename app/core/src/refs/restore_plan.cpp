#include "refs/restore_plan.h"


#include "files/bytes.h"
#include "files/fingerprint.h"
#include "files/plain_read.h"
#include "files/rewrite.h"
#include "refs/file_groups.h"

namespace qb {

std::optional<FileError> restore_file(const WrittenFile& entry, std::span<const std::filesystem::path> roots,
                                      const RewriteStore& store, CheckOnly check, const WriteOps& ops) {
  const std::string& destination = entry.at ? *entry.at : entry.path;
  const auto kept = store.find(entry.path);
  if (kept == store.end()) return FileError::CannotWrite;
  if (destination.find('\0') != std::string::npos) return FileError::CannotWrite;
  auto path = check_writable(destination, roots);
  if (!path) return path.error();

  // Only the very bytes the rewrite wrote may be replaced; a longer file has
  // changed and is not read whole.
  auto current = read_plain_file(*path, entry.size);
  if (!current) return current.error() == FileError::TooBig ? FileError::ChangedOnDisk : FileError::CannotWrite;
  if (current->size() != entry.size || file_fingerprint(*current) != entry.hash) return FileError::ChangedOnDisk;
  if (check == CheckOnly::Yes) return std::nullopt;

  const ByteView old_bytes(kept->second);
  if (as_chars(old_bytes) == *current) return std::nullopt;
  // An outside save that comes in while the old bytes are written is kept.
  const OnDisk rewritten{entry.size, entry.hash};
  Result<void> saved = safe_replace(*path, old_bytes, rewritten, ops);
  if (!saved) {
    const FileError error = saved.error();
    return error == FileError::FolderGone || error == FileError::ChangedOnDisk ? error : FileError::CannotWrite;
  }
  return std::nullopt;
}

std::vector<std::optional<FileError>> restore_files(std::span<const WrittenFile> files,
                                                    std::span<const std::filesystem::path> roots,
                                                    const RewriteStore& store, CheckOnly check, const WriteOps& ops) {
  std::vector<std::optional<FileError>> answers(files.size());
  std::vector<std::string> keys;
  keys.reserve(files.size());
  for (const WrittenFile& file : files) keys.push_back(written_file_key(file.at ? *file.at : file.path));
  // Each file is flushed on its own; a few threads share the waiting.
  run_by_file(keys, [&](std::size_t i) {
    try {
      answers[i] = restore_file(files[i], roots, store, check, ops);
    } catch (...) {
      answers[i] = FileError::CannotWrite;
    }
  });
  return answers;
}

}  // namespace qb
