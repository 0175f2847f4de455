/*
 * Runs work on many files in parallel while keeping jobs with the same key in order on one thread.
 * written_file_key builds a key from a path, and run_by_file groups indices by equal keys.
 */
#include "refs/file_groups.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>
#include <unordered_map>
#include <vector>

#include "files/paths.h"

namespace qb {
namespace {

constexpr std::size_t kThreads = 8;
constexpr std::size_t kFilesPerThread = 16;  // fewer files are not worth a thread

}  // namespace

// Only the parent is resolved, so the last component stays as written, even if it is a link.
std::string written_file_key(const std::string& path_text) {
  const std::filesystem::path path(path_text);
  if (path_text.find('\0') != std::string::npos || !path.has_parent_path()) return path_text;
  auto parent = canonical_path(path.parent_path());
  if (!parent) return path_text;
  return (*parent / path.filename()).native();
}

void run_by_file(std::span<const std::string> keys, const std::function<void(std::size_t)>& work) {
  std::vector<std::vector<std::size_t>> groups;
  std::unordered_map<std::string_view, std::size_t> group_of;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    auto [it, fresh] = group_of.emplace(keys[i], groups.size());
    if (fresh) groups.emplace_back();
    groups[it->second].push_back(i);
  }
  std::atomic<std::size_t> next{0};
  auto run = [&] {
    // The atomic counter hands each group to exactly one thread.
    for (std::size_t g = next++; g < groups.size(); g = next++)
      for (std::size_t i : groups[g]) work(i);
  };
  // With 40 groups, 40 / 16 + 1 allows 3 threads; below 16 the caller works alone.
  // hardware_concurrency may answer 0, hence the floor of 1.
  const std::size_t threads = std::min<std::size_t>(
      {kThreads, std::max(1u, std::thread::hardware_concurrency()), groups.size() / kFilesPerThread + 1});
  std::vector<std::thread> helpers;
  for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(run);
  run();
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace qb
