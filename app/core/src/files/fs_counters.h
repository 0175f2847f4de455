#pragma once
// Process-wide counts of file-system work, so a test run can see how much
// listing and metadata work an operation did. They count in every run.
#include <atomic>
#include <cstdint>

namespace qb {

inline std::atomic<std::uint64_t> FS_READ_DIRS{0};     // folder listings started
inline std::atomic<std::uint64_t> FS_ENTRIES_READ{0};  // folder entries read
inline std::atomic<std::uint64_t> FS_STATS{0};         // file metadata queries

inline void count_read_dir() { FS_READ_DIRS.fetch_add(1, std::memory_order_relaxed); }
inline void count_entry_read() { FS_ENTRIES_READ.fetch_add(1, std::memory_order_relaxed); }
inline void count_entries_read(std::uint64_t count) { FS_ENTRIES_READ.fetch_add(count, std::memory_order_relaxed); }
inline void count_stat() { FS_STATS.fetch_add(1, std::memory_order_relaxed); }

}  // namespace qb
