#pragma once
// What a write or a copy killed halfway leaves behind: hidden temporary files
// beside the learner's files, and hidden half-made copies beside a project.
// Writes of this run claim their temporary names while they are under way,
// so clearing leftovers never takes a name a write still uses.
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace qb {

inline constexpr std::string_view kTempFileSuffix = ".quillbay-tmp";
inline constexpr std::string_view kTempCopySuffix = ".quillbay-copy";

// `.` + a name + the suffix, and nothing else.
bool is_hidden_temp_name(std::string_view name, std::string_view suffix);

// Holds a temporary name of one folder for as long as it lives. A folder that
// cannot be looked at holds nothing: nothing can be written there either.
class TempClaim {
 public:
  explicit TempClaim(const std::filesystem::path& temp);
  TempClaim(const TempClaim&) = delete;
  TempClaim& operator=(const TempClaim&) = delete;
  ~TempClaim();

 private:
  bool held_ = false;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  std::string name_;
};

// Removes the temporary files (`.NAME.quillbay-tmp`, regular files only, never
// through a link) of the folder that no write of this run claims. Anything
// else in the folder stays; failures are ignored.
void remove_leftover_temp_files(const std::filesystem::path& folder);

// The same for the folder of each written file, each folder once.
void remove_leftover_temp_files_beside(std::span<const std::filesystem::path> written);

// Removes the unclaimed half-made copies (`.NAME.quillbay-copy` folders, not
// links) in the folder, with everything in them; links inside are removed as
// entries, never followed.
void remove_leftover_copies(const std::filesystem::path& place);

// Removes the folder entry `name` of the open folder `parent_fd` and, for a
// folder, everything below it, never following a link. False when something
// could not be removed.
bool remove_tree_at(int parent_fd, const char* name);

}  // namespace qb
