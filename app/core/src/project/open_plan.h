#pragma once
// What to open when the learner drops paths on the window or another program
// hands them over: folders with what to open in each, single files, folders
// with nothing to open, and paths that cannot be opened.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

// Files of a teaching kind kept per folder when there are more than this many: one.
inline constexpr std::size_t kPlanManyWebFiles = 20;
inline constexpr std::size_t kPlanMaxExamined = 2'000;
inline constexpr std::size_t kPlanMaxTextFiles = 10;
inline constexpr std::uint64_t kPlanMaxSniffedSize = 5'242'880;
inline constexpr std::size_t kPlanSniffBytes = 8'192;

struct PlannedFolder {
  std::string folder_name;
  std::vector<std::string> files;  // full paths as text, in the order to open them
};

struct OpenPlan {
  std::vector<PlannedFolder> folders;
  std::vector<std::string> files;
  std::vector<std::string> empty_folders;
  std::vector<std::string> others;
};

OpenPlan plan_open(std::span<const std::string> paths);

// The next of `remaining` (raw names of a listed folder, in listing order)
// that has a teaching kind and is a plain file in `folder`; `remaining` is
// advanced past it. Null when there is none. A name without a teaching kind
// is passed over without a look at the disk.
const std::string* first_known_file(std::span<const std::string>& remaining, const std::filesystem::path& folder);

// The two open orders, both stable. index_first: index.html or index.htm,
// then pages, then style files, each by lower-case name. readme_first: names
// beginning with readme, then by lower-case name, then by the name itself.
void index_first(std::vector<std::string>& names);
void readme_first(std::vector<std::string>& names);

// Whether the first bytes of a file look like text: no NUL byte, or for a
// UTF-16 mark no NUL unit after it.
bool sniffs_as_text(std::string_view head);

}  // namespace qb
