#pragma once
// Shared pieces of the scan tests: a fresh folder per test, small file
// makers, and a call through the same dispatcher the page uses.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app.h"
#include "dispatch/dispatcher.h"
#include "files/fs_counters.h"
#include "support/dispatch_call.h"
#include "support/temp_folder.h"

namespace qb::scan_test {

namespace fs = std::filesystem;
using testing::Answer;
using testing::call;

using testing::TempFolder;

inline void write_file(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void make_fifo(const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path; }

// Sets a file's (or link's own) modification time to `ms` after 1970.
inline void set_time(const fs::path& path, std::uint64_t ms) {
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(ms / 1000);
  times[0].tv_nsec = times[1].tv_nsec = static_cast<long>(ms % 1000) * 1'000'000;
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

struct Counts {
  std::uint64_t dirs, entries, stats;
  bool operator==(const Counts&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Counts& c) {
    return out << "{dirs " << c.dirs << ", entries " << c.entries << ", stats " << c.stats << "}";
  }
};

inline Counts counts() { return {FS_READ_DIRS.load(), FS_ENTRIES_READ.load(), FS_STATS.load()}; }
inline Counts since(const Counts& before) {
  const Counts now = counts();
  return {now.dirs - before.dirs, now.entries - before.entries, now.stats - before.stats};
}

}  // namespace qb::scan_test
