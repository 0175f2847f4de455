#pragma once
// Sharing per-file work among a few threads: entries that name the same file
// run one after another in their given order, on one thread, so two entries
// for one file never race; different files run side by side.
#include <cstddef>
#include <functional>
#include <span>
#include <string>

namespace qb {

// The identity of the file a path text names for writing: its folder made
// canonical and its name, or the text itself when the folder cannot be.
std::string written_file_key(const std::string& path);

// Calls `work(i)` for every index of `keys`; `work` must not throw.
void run_by_file(std::span<const std::string> keys, const std::function<void(std::size_t)>& work);

}  // namespace qb
