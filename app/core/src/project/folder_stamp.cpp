#include "project/folder_stamp.h"

#include <algorithm>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <vector>

#include "files/fs_counters.h"
#include "files/utf8.h"
#include "project/folder_scan.h"

namespace qb {

namespace fs = std::filesystem;
using sv = std::string_view;

namespace {

bool skipped(const FolderListing& listing, const FolderListing::Entry& entry, std::optional<EntryType>& type) {
  if (entry.name == ".DS_Store") return true;
  if (entry.name.front() != '.' && entry.name != "node_modules") return false;
  if (!type) type = listing.type_of(entry);
  return type && stamp_skip(entry.name, *type);
}

// The newest own time (a link's, not its target's) of the entries, named
// relative to the open folder. A metadata query costs far more than reading
// a name, so a long list is shared among a few threads.
std::uint64_t newest_time(int folder_fd, const std::vector<std::string>& names) {
  const auto newest_of = [&](std::size_t from, std::size_t to) {
    std::uint64_t newest = 0;
    for (std::size_t i = from; i < to; ++i) {
      struct stat meta{};
      if (::fstatat(folder_fd, names[i].c_str(), &meta, AT_SYMLINK_NOFOLLOW) == 0)
        newest = std::max(newest, modified_ms(meta.st_mtim));
    }
    return newest;
  };
  constexpr std::size_t kPerThread = 400;
  const std::size_t threads =
      std::min<std::size_t>({names.size() / kPerThread, std::max(1u, std::thread::hardware_concurrency()), 4});
  if (threads <= 1) return newest_of(0, names.size());
  std::vector<std::uint64_t> found(threads, 0);
  {
    std::vector<std::jthread> helpers;
    const std::size_t share = (names.size() + threads - 1) / threads;
    for (std::size_t t = 1; t < threads; ++t) {
      const auto part = [&, t] { found[t] = newest_of(t * share, std::min(names.size(), (t + 1) * share)); };
      try {
        helpers.emplace_back(part);
      } catch (const std::system_error&) {
        part();  // no thread to be had: this one does that part too
      }
    }
    found[0] = newest_of(0, share);
  }
  return *std::max_element(found.begin(), found.end());
}

}  // namespace

bool stamp_skip(sv name, EntryType type) {
  if (name == ".DS_Store") return true;
  if (type != EntryType::Folder) return false;
  return name == "node_modules" || lossy_utf8(name).starts_with('.');
}

std::uint64_t folder_stamp(const fs::path& folder, std::span<const std::string> files) {
  if (!files.empty()) {
    std::uint64_t newest = 0;
    for (const std::string& file : files) {
      count_stat();
      if (const auto meta = file_meta(fs::path(file), FollowLinks::Yes)) newest = std::max(newest, meta->modified_ms);
    }
    return newest;
  }

  count_stat();
  const auto own = file_meta(folder, FollowLinks::Yes);
  if (!own) return 0;
  count_read_dir();
  auto listing = FolderListing::open(folder);
  if (!listing) return 0;

  // First the walk decides, in listing order and within the budget, which
  // entries are looked at; then their times are read.
  std::vector<std::string> looked_at;
  looked_at.reserve(256);
  std::size_t budget = kStampBudget;
  FolderListing::Entry entry;
  while (true) {
    const auto step = listing->next(entry);
    if (step == FolderListing::Step::End) break;
    // A listing that fails part-way ends there; what was read still counts.
    if (step == FolderListing::Step::Failed) break;
    count_entry_read();
    std::optional<EntryType> type = entry.type;
    if (skipped(*listing, entry, type)) continue;
    if (budget == 0) break;
    count_stat();
    --budget;
    looked_at.emplace_back(entry.name);
    if (!type) type = listing->type_of(entry);
    if (type != EntryType::Folder) continue;

    count_read_dir();
    auto inner = FolderListing::open_child(*listing, entry.c_name);
    if (!inner) continue;
    const std::string prefix = looked_at.back() + "/";
    FolderListing::Entry child;
    while (true) {
      const auto inner_step = inner->next(child);
      if (inner_step != FolderListing::Step::Entry) break;
      count_entry_read();
      std::optional<EntryType> child_type = child.type;
      if (skipped(*inner, child, child_type)) continue;
      // Out of budget: leave this folder; the next counted entry outside ends the walk.
      if (budget == 0) break;
      count_stat();
      --budget;
      looked_at.push_back(prefix + std::string(child.name));
    }
  }
  return std::max(own->modified_ms, newest_time(listing->fd(), looked_at));
}

}  // namespace qb
