#include "refs/walk.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>

#include "files/fingerprint.h"
#include "files/fs_counters.h"
#include "files/paths.h"
#include "files/plain_read.h"
#include "files/text_codec.h"
#include "kinds/kinds.h"
#include "refs/reference_scan.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using sv = std::string_view;

// What is left of `path` after `root`, component by component; nothing when
// the root is not a prefix.
std::optional<std::vector<fs::path>> strip_root(const fs::path& path, const fs::path& root) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r) {
    if (r->empty()) continue;  // a trailing slash on the root
    if (p == path.end() || p->native() != r->native()) return std::nullopt;
    ++p;
  }
  return std::vector<fs::path>(p, path.end());
}

std::optional<std::vector<std::string>> plain_names(const std::vector<fs::path>& parts) {
  std::vector<std::string> names;
  names.reserve(parts.size());
  for (const fs::path& part : parts) {
    const std::string& text = part.native();
    if (text.empty() || text == "." || text == ".." || text == "/" || !is_valid_utf8(text)) return std::nullopt;
    names.push_back(text);
  }
  return names;
}

bool has_utf16_mark(sv bytes) {
  return bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
}

struct Entry {
  std::string name;
  unsigned char type;  // DT_* after lstat where the listing did not say
};

// The folder's entries sorted by name; false when it cannot be listed.
bool list_folder(const fs::path& folder, std::vector<Entry>& entries) {
  entries.clear();
  DIR* dir = ::opendir(folder.c_str());
  count_read_dir();
  if (!dir) return false;
  while (const dirent* entry = ::readdir(dir)) {
    count_entry_read();
    const sv name = entry->d_name;
    if (name == "." || name == "..") continue;
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN) {
      struct stat info;
      count_stat();
      if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISLNK(info.st_mode) ? DT_LNK : S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    entries.push_back({std::string(name), type});
  }
  ::closedir(dir);
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return true;
}

// The walk lists folders in order and picks the files to read; the reading
// and scanning, which is nearly all the work, is shared among a few threads,
// and the results are put back in walk order.
class Walk {
 public:
  Walk(const ReferenceTarget& target, const std::set<std::string>& open_keys, ReferenceScan& scan)
      : target_(target), open_keys_(open_keys), scan_(scan) {}

  void run(const fs::path& root) {
    pick(root);
    read_and_scan();
  }

 private:
  struct Folder {
    fs::path path;
    std::vector<std::string> segments;
    int depth;
  };
  struct Pick {
    fs::path path;
    std::size_t folder;  // index into folders_
    ScanMode mode;
  };

  void pick(const fs::path& root) {
    folders_.push_back({root, {}, 0});
    std::vector<Entry> entries;
    for (std::size_t next = 0; next < folders_.size(); ++next) {
      if (!list_folder(folders_[next].path, entries)) continue;
      for (const Entry& entry : entries) {
        if (!is_valid_utf8(entry.name) || entry.type == DT_LNK) continue;
        const Folder& folder = folders_[next];
        if (entry.type == DT_DIR) {
          if (entry.name[0] == '.' || entry.name == "node_modules" || folder.depth >= kWalkMaxDepth) continue;
          std::vector<std::string> segments = folder.segments;
          segments.push_back(entry.name);
          folders_.push_back({folder.path / entry.name, std::move(segments), folder.depth + 1});
          continue;
        }
        if (!pick_file(next, entry.name)) return;
      }
    }
  }

  // False when the read limit ends the walk.
  bool pick_file(std::size_t folder_index, const std::string& name) {
    const Folder& folder = folders_[folder_index];
    const auto mode = reference_scan_mode(name);
    if (!mode) return true;
    std::vector<std::string> segments = folder.segments;
    segments.push_back(name);
    if (open_keys_.count(join_path_parts(segments)) > 0) return true;  // the open text stands for it

    fs::path path = folder.path / name;
    struct stat info;
    count_stat();
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return true;
    if (static_cast<std::uint64_t>(info.st_size) > kWalkMaxBytes) return true;
    if (picks_.size() >= kWalkReadLimit) {
      scan_.capped = true;
      return false;
    }
    picks_.push_back({std::move(path), folder_index, *mode});
    return true;
  }

  std::optional<ReferenceFile> read_one(const Pick& pick) const {
    // Opened without following a link and checked on the descriptor, so
    // nothing swapped in since the listing is read.
    auto bytes = read_plain_file(pick.path, kWalkMaxBytes);
    if (!bytes) return std::nullopt;
    // Without a UTF-16 mark the text is the bytes themselves (past any UTF-8
    // mark), so a file that cannot name the target is passed over undecoded.
    if (!has_utf16_mark(*bytes) && !may_name_target(*bytes, target_)) return std::nullopt;
    auto decoded = decode_text(as_bytes(*bytes));
    if (!decoded) return std::nullopt;
    auto spans = scan_references(decoded->text, pick.mode, folders_[pick.folder].segments, target_, OffsetUnit::Bytes);
    if (spans.empty()) return std::nullopt;
    return ReferenceFile{slash_path_ref(pick.path), false, bytes->size(), file_fingerprint(*bytes), std::move(spans)};
  }

  void read_and_scan() {
    std::vector<std::optional<ReferenceFile>> found(picks_.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
      for (std::size_t i = next++; i < picks_.size(); i = next++) {
        try {
          found[i] = read_one(picks_[i]);
        } catch (...) {
          // A file that cannot be handled is left out, like an unreadable one.
        }
      }
    };
    const std::size_t threads =
        std::min<std::size_t>({kWalkThreads, std::max(1u, std::thread::hardware_concurrency()), picks_.size() / 64 + 1});
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers) helper.join();
    for (auto& file : found)
      if (file) scan_.files.push_back(std::move(*file));
  }

  static constexpr std::size_t kWalkThreads = 8;

  const ReferenceTarget& target_;
  const std::set<std::string>& open_keys_;
  ReferenceScan& scan_;
  std::deque<Folder> folders_;  // grows while it is walked: references into it must stay valid
  std::vector<Pick> picks_;
};

}  // namespace

std::optional<std::vector<std::string>> relative_segments(const fs::path& path, const fs::path& root,
                                                          const fs::path& canonical_root, DiskWalk disk) {
  auto rest = strip_root(path, root);
  if (!rest) rest = strip_root(path, canonical_root);
  if (!rest && disk == DiskWalk::Yes && path.has_parent_path() && !path.filename().empty()) {
    if (auto parent = canonical_path(path.parent_path())) {
      rest = strip_root(*parent, canonical_root);
      if (rest) rest->push_back(path.filename());
    }
  }
  if (!rest) return std::nullopt;
  return plain_names(*rest);
}

std::optional<ScanMode> reference_scan_mode(sv name) {
  if (const FileKind* kind = kind_for_name(name)) {
    if (kind->is_page) return ScanMode::Html;
    if (kind->preview_mode == "swap") return ScanMode::Css;
    return std::nullopt;
  }
  const auto ext = extension_of(name);
  if (!ext) return std::nullopt;
  std::string lower(*ext);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (sv script : {"js", "ts", "mjs", "cjs", "jsx", "mts", "cts", "tsx"})
    if (lower == script) return ScanMode::Script;
  if (lower == "scss") return ScanMode::Scss;
  if (lower == "less") return ScanMode::Less;
  if (lower == "svg") return ScanMode::Svg;
  if (lower == "md" || lower == "markdown") return ScanMode::Markdown;
  return std::nullopt;
}

std::string join_path_parts(const std::vector<std::string>& segments) {
  std::string key;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i) key += '/';
    key += segments[i];
  }
  return key;
}

ReferenceScan walk_references(const std::string& root, const std::string& target, const std::string& new_name,
                              const std::vector<OpenText>& open, DiskWalk disk) {
  ReferenceScan scan;
  const fs::path root_path(root);
  fs::path canonical_root = root_path;
  if (disk == DiskWalk::Yes)
    if (auto canonical = canonical_path(root_path)) canonical_root = std::move(*canonical);

  auto target_segments = relative_segments(target, root_path, canonical_root, disk);
  if (!target_segments || target_segments->empty()) return scan;
  ReferenceTarget wanted;
  wanted.file = target_segments->back();
  target_segments->pop_back();
  wanted.folder = std::move(*target_segments);
  wanted.new_name = new_name;

  std::set<std::string> open_keys;
  for (const OpenText& text : open) {
    // A NUL would cut the path short wherever it met the system.
    if (text.path.find('\0') != std::string::npos) continue;
    auto segments = relative_segments(text.path, root_path, canonical_root, disk);
    if (!segments || segments->empty()) continue;
    const auto mode = reference_scan_mode(segments->back());
    if (!mode) continue;
    if (!open_keys.insert(join_path_parts(*segments)).second) continue;
    segments->pop_back();
    auto spans = scan_references(text.text, *mode, *segments, wanted, OffsetUnit::Utf16);
    if (spans.empty()) continue;
    scan.files.push_back({text.path, true, text.text.size(), file_fingerprint(text.text), std::move(spans)});
  }

  if (disk == DiskWalk::Yes) Walk(wanted, open_keys, scan).run(root_path);
  return scan;
}

}  // namespace qb
