/*
 * Sorts the given paths into files to open, folders with the files chosen from them, folders with
 * nothing to show, and others. Each path is resolved first and then judged by its type. A folder
 * is listed in full, and its known web files win; only when it has none are other files sniffed
 * for text, under limits on their number and size. The ordering helpers run before those limits
 * apply, so index pages and readme files are the ones that survive a cut.
 */
#include "project/open_plan.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

#include "files/fs_counters.h"
#include "files/paths.h"
#include "files/text_codec.h"
#include "files/utf8.h"
#include "kinds/kinds.h"
#include "project/folder_scan.h"
#include "project/html_tags.h"

namespace qb {

namespace fs = std::filesystem;
using sv = std::string_view;

namespace {

// A path's last component for the page's messages; the whole text when it
// has none (the root).
std::string name_of(sv path) {
  // `/a/b/` gives `b`. For `/` one slash is kept, the part after it is empty and the whole path is
  // returned.
  sv trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.remove_suffix(1);
  const std::size_t slash = trimmed.rfind('/');
  const sv name = slash == sv::npos ? trimmed : trimmed.substr(slash + 1);
  return lossy_utf8(name.empty() ? path : name);
}

// Links and special files inside a dropped folder are never opened: a link
// may lead out of the folder, and reading a FIFO or device would block.
std::optional<struct stat> plain_file_meta(const fs::path& path) {
  struct stat meta{};
  if (::lstat(path.c_str(), &meta) != 0 || !S_ISREG(meta.st_mode)) return std::nullopt;
  return meta;
}

// The first bytes of a plain file, or nothing when it cannot be opened as one.
std::optional<std::string> read_head(const fs::path& path, std::size_t limit) {
  // `O_NOFOLLOW` makes the open fail if the last component is a link, and `O_NONBLOCK` keeps it
  // from waiting on a FIFO that has no writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> head;
  struct stat meta{};
  // Checked again on the open file: the name may have changed since it was looked at.
  if (::fstat(fd, &meta) == 0 && S_ISREG(meta.st_mode)) {
    std::string bytes(limit, '\0');
    std::size_t filled = 0;
    bool failed = false;
    // `read` may deliver less than asked, so it is repeated until the limit or the end of the
    // file. A short file gives a short head and an empty file an empty one; only a read error
    // gives nothing.
    while (filled < limit) {
      const ssize_t got = ::read(fd, bytes.data() + filled, limit - filled);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) failed = true;
      if (got <= 0) break;
      filled += static_cast<std::size_t>(got);
    }
    if (!failed) {
      bytes.resize(filled);
      head = std::move(bytes);
    }
  }
  ::close(fd);
  return head;
}

template <class Key>
void sort_by_key(std::vector<std::string>& names, Key key_of) {
  using KeyType = decltype(key_of(names.front()));
  // Each key is computed once, not at every comparison, and before its name is moved away. Names
  // with equal keys keep their order.
  std::vector<std::pair<KeyType, std::string>> keyed;
  keyed.reserve(names.size());
  for (std::string& name : names) {
    KeyType key = key_of(name);
    keyed.emplace_back(std::move(key), std::move(name));
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = std::move(keyed[i].second);
}

void plan_folder(const fs::path& folder, OpenPlan& plan) {
  const std::string folder_name = name_of(folder.native());
  if (!is_valid_utf8(folder.native())) {
    plan.others.push_back(folder_name);
    return;
  }
  count_read_dir();
  auto listing = FolderListing::open(folder);
  if (!listing) {
    plan.empty_folders.push_back(folder_name);
    return;
  }
  std::vector<std::string> names;
  FolderListing::Entry entry;
  // Every entry is read: a folder's pages may come after any number of others.
  while (listing->next(entry) == FolderListing::Step::Entry) {
    count_entry_read();
    // A name that is not UTF-8 could not come back from the page unchanged.
    if (entry.name.front() != '.' && is_valid_utf8(entry.name)) names.emplace_back(entry.name);
  }
  // The folder is closed before any of its files is looked at.
  listing.reset();

  std::vector<std::string> known;
  // `first_known_file` shortens this span past each name it tests, so repeated calls visit every
  // name once. It points into `names`, which must not change until the loop ends.
  std::span<const std::string> remaining(names);
  while (const std::string* name = first_known_file(remaining, folder)) known.push_back(*name);

  PlannedFolder record{folder_name, {}};
  if (!known.empty()) {
    // Sorting has to come before the cut, because with too many web files only the first one is
    // kept.
    index_first(known);
    if (known.size() > kPlanManyWebFiles) known.resize(1);
    for (const std::string& name : known) record.files.push_back(slash_path(folder / fs::path(name)));
    plan.folders.push_back(std::move(record));
    return;
  }

  // Pictures are removed before the limit is taken, so they do not use up places among the files
  // examined.
  std::erase_if(names, [](const std::string& name) { return is_picture_name(lossy_utf8(name)); });
  readme_first(names);
  // Two limits apply: this one counts names tried, including those skipped, and the loop condition
  // counts files accepted.
  const std::size_t examined = std::min(names.size(), kPlanMaxExamined);
  for (std::size_t i = 0; i < examined && record.files.size() < kPlanMaxTextFiles; ++i) {
    const fs::path path = folder / fs::path(names[i]);
    count_stat();
    const auto meta = plain_file_meta(path);
    if (!meta || static_cast<std::uint64_t>(meta->st_size) > kPlanMaxSniffedSize) continue;
    const auto head = read_head(path, kPlanSniffBytes);
    if (!head || !sniffs_as_text(*head)) continue;
    record.files.push_back(slash_path(path));
  }
  if (record.files.empty()) {
    plan.empty_folders.push_back(folder_name);
  } else {
    plan.folders.push_back(std::move(record));
  }
}

}  // namespace

const std::string* first_known_file(std::span<const std::string>& remaining, const fs::path& folder) {
  while (!remaining.empty()) {
    const std::string& name = remaining.front();
    remaining = remaining.subspan(1);
    if (!kind_for_name(lossy_utf8(name))) continue;
    count_stat();
    if (plain_file_meta(folder / fs::path(name))) return &name;
  }
  return nullptr;
}

void index_first(std::vector<std::string>& names) {
  // Rank decides first, then the lower-case name, so `Index.HTML` comes before `style.css`. Names
  // that differ only in case keep the order they came in.
  sort_by_key(names, [](const std::string& name) {
    std::string lower = unicode_lower(name);
    int rank = 2;
    if (lower == "index.html" || lower == "index.htm") {
      rank = 0;
    } else if (const FileKind* kind = kind_for_name(lower); kind && kind->is_page) {
      rank = 1;
    }
    return std::pair<int, std::string>(rank, std::move(lower));
  });
}

void readme_first(std::vector<std::string>& names) {
  // False sorts before true, so the readme files come first. The name as written is the last key,
  // which fixes the order of `README` and `readme` whatever order the folder listed them in.
  sort_by_key(names, [](const std::string& name) {
    std::string lower = unicode_lower(name);
    const bool readme = lower.starts_with("readme");
    return std::tuple<bool, std::string, std::string>(!readme, std::move(lower), name);
  });
}

bool sniffs_as_text(sv head) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(head[i]); };
  const bool utf16_mark = head.size() >= 2 && ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF));
  // Without a UTF-16 mark a single NUL byte means binary. An empty head has none, so an empty file
  // counts as text.
  if (!utf16_mark) return head.find('\0') == sv::npos;
  // In UTF-16 half of a plain letter is a zero byte (`a` is 61 00), so only a unit with both bytes
  // zero is refused. FF FE 00 00 therefore fails at once. An odd last byte is ignored, as the head
  // may be cut inside a unit.
  for (std::size_t i = 2; i + 1 < head.size(); i += 2)
    if (byte(i) == 0 && byte(i + 1) == 0) return false;
  return true;
}

OpenPlan plan_open(std::span<const std::string> paths) {
  OpenPlan plan;
  for (const std::string& given : paths) {
    // Resolving first means that the same file given by two spellings or through a link ends up as
    // one path.
    auto resolved = canonical_path(fs::path(given));
    if (!resolved) {
      plan.others.push_back(name_of(given));
      continue;
    }
    const std::string resolved_name = name_of(resolved->native());
    // The given path itself is resolved and looked at without counting:
    // the counters measure work inside folders.
    const auto meta = file_meta(*resolved, FollowLinks::Yes);
    if (!meta) {
      plan.others.push_back(resolved_name);
    } else if (meta->type == EntryType::Folder) {
      plan_folder(*resolved, plan);
    } else if (meta->type == EntryType::Link) {
      plan.others.push_back(resolved_name);
    } else if (!is_valid_utf8(resolved->native())) {
      plan.others.push_back(resolved_name);
    } else {
      std::string text = slash_path_ref(*resolved);
      // Files keep the order in which they were first given, and a repeated one is dropped.
      if (std::find(plan.files.begin(), plan.files.end(), text) == plan.files.end()) plan.files.push_back(std::move(text));
    }
  }
  return plan;
}

}  // namespace qb
