#pragma once
// A number that changes when something in a project on disk changes: the
// newest modification time found, in milliseconds since 1970 (0 when nothing
// could be read). It is only ever compared with an earlier stamp.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "files/paths.h"

namespace qb {

// Entries looked at by the folder mode; skipped entries do not count.
inline constexpr std::size_t kStampBudget = 1'999;

// With files: the newest of their times, the folder unread. Without (or an
// empty list): the folder, its entries and the entries of its sub-folders one
// level down, within the budget.
std::uint64_t folder_stamp(const std::filesystem::path& folder, std::span<const std::string> files);

// `.DS_Store`, and folders (not links) named with a leading dot or
// `node_modules`: their changes are not the learner's project changing.
bool stamp_skip(std::string_view name, EntryType type);

}  // namespace qb
