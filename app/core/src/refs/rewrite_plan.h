#pragma once
// Rewriting the places a plan names, file by file: a file is written only
// while it is exactly what the plan was made from, and keeps its encoding,
// byte-order mark and every line's ending.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "files/file_error.h"
#include "files/rewrite.h"
#include "files/safe_write.h"

namespace qb {

struct RewriteFile {
  std::string path;  // as the page knows it; the key of the undo store
  bool open = false;  // planned from an editor text (UTF-16 offsets)
  std::uint64_t size = 0;
  std::string hash;
  std::vector<RewriteSpan> spans;
  std::optional<std::string> text;  // open files: the text the plan was made from
  bool bom = false;
  std::string encoding;  // open files; empty: utf8
  std::string eol;       // open files; empty: lf
};

struct RewriteResult {
  std::optional<FileError> error;  // none: the file holds the rewritten bytes
  std::uint64_t size = 0;
  std::string hash;
  std::optional<std::string> text;  // open files: the new saved text, line feeds only
  std::string old_bytes;           // what the file held before
};

// One file; nothing is written unless every check holds.
RewriteResult apply_rewrite(const RewriteFile& entry, std::span<const std::filesystem::path> roots,
                            const WriteOps& ops);

// Every entry in plan order; one file's failure never stops the others. A
// failure that ends the whole call (an exception) first writes back every
// file already rewritten that still holds the rewritten bytes, then goes on.
std::vector<RewriteResult> rewrite_files(std::span<const RewriteFile> plan,
                                         std::span<const std::filesystem::path> roots, const WriteOps& ops);

// The allowed roots in canonical form, those that cannot be made so dropped.
std::vector<std::filesystem::path> canonical_roots(std::span<const std::string> roots);

}  // namespace qb
