#pragma once
// Walking a project for the places that name a file: the open texts first,
// then every scannable file under the root, within fixed bounds.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "refs/reference.h"

namespace qb {

inline constexpr std::uint64_t kWalkReadLimit = 2'000;
inline constexpr std::uint64_t kWalkMaxBytes = 5'242'880;
inline constexpr int kWalkMaxDepth = 6;

// An editor text handed in place of its file.
struct OpenText {
  std::string path;
  std::string text;
};

struct ReferenceFile {
  std::string path;
  bool open = false;
  std::uint64_t size = 0;  // bytes the hash covers: an open text's UTF-8, a disk file's raw bytes
  std::string hash;
  std::vector<ReferenceSpan> spans;  // UTF-16 units for an open text, bytes of the decoded text otherwise
};

struct ReferenceScan {
  std::vector<ReferenceFile> files;
  bool capped = false;  // the read limit was reached: places may be missing
};

// No: only the open texts are scanned, and paths are compared as text, so
// the disk is never asked anything (a project without a folder).
enum class DiskWalk { No, Yes };

ReferenceScan walk_references(const std::string& root, const std::string& target, const std::string& new_name,
                              const std::vector<OpenText>& open, DiskWalk disk);

// The names below the root, or nothing when the path is not below it or a
// component is not a plain UTF-8 name.
std::optional<std::vector<std::string>> relative_segments(const std::filesystem::path& path,
                                                          const std::filesystem::path& root,
                                                          const std::filesystem::path& canonical_root, DiskWalk disk);

std::optional<ScanMode> reference_scan_mode(std::string_view name);

// The identity of a file below the root, for matching open texts to files.
std::string join_path_parts(const std::vector<std::string>& segments);

}  // namespace qb
