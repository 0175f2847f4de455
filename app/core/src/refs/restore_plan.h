#pragma once
// Putting rewritten files back to the bytes they had, never over a file that
// changed since the rewrite.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "files/file_error.h"
#include "files/safe_write.h"

namespace qb {

struct WrittenFile {
  std::string path;               // the rewrite's path: the undo store's key
  std::optional<std::string> at;  // where the file is now, when it moved since
  std::uint64_t size = 0;         // of the rewritten bytes
  std::string hash;
};

using RewriteStore = std::map<std::string, std::vector<std::uint8_t>>;

enum class CheckOnly { No, Yes };

// Nothing when the file is (with CheckOnly::Yes: may be) back as it was;
// else CannotWrite, ReadOnly, ChangedOnDisk or FolderGone.
std::optional<FileError> restore_file(const WrittenFile& entry, std::span<const std::filesystem::path> roots,
                                      const RewriteStore& store, CheckOnly check, const WriteOps& ops);

// Every file in order, the answers in the same order; the store is only read.
std::vector<std::optional<FileError>> restore_files(std::span<const WrittenFile> files,
                                                    std::span<const std::filesystem::path> roots,
                                                    const RewriteStore& store, CheckOnly check, const WriteOps& ops);

}  // namespace qb
