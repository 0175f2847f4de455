#include "project/folder_scan.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "files/fs_counters.h"
#include "files/text_codec.h"
#include "files/text_file.h"
#include "files/utf8.h"
#include "kinds/kinds.h"
#include "project/html_tags.h"

namespace qb {

namespace fs = std::filesystem;
using sv = std::string_view;

// ---- FolderListing ----

namespace {

// Takes over an open folder descriptor; it is closed when listing cannot start.
DIR* listing_of(int fd) {
  if (fd < 0) return nullptr;
  DIR* dir = ::fdopendir(fd);
  if (!dir) ::close(fd);
  return dir;
}

}  // namespace

std::optional<FolderListing> FolderListing::open(const fs::path& folder) {
  DIR* dir = listing_of(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return std::nullopt;
  return FolderListing(dir);
}

std::optional<FolderListing> FolderListing::open_child(const FolderListing& parent, const char* name) {
  DIR* dir = listing_of(::openat(parent.fd(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir) return std::nullopt;
  return FolderListing(dir);
}

FolderListing::~FolderListing() {
  if (dir_) ::closedir(dir_);
}

int FolderListing::fd() const { return ::dirfd(dir_); }

FolderListing::Step FolderListing::next(Entry& entry) {
  while (true) {
    errno = 0;
    const dirent* item = ::readdir(dir_);
    if (!item) return errno == 0 ? Step::End : Step::Failed;
    const sv name = item->d_name;
    if (name == "." || name == "..") continue;
    entry.c_name = item->d_name;
    entry.name = name;
    switch (item->d_type) {
      case DT_REG: entry.type = EntryType::Regular; break;
      case DT_DIR: entry.type = EntryType::Folder; break;
      case DT_LNK: entry.type = EntryType::Link; break;
      case DT_UNKNOWN: entry.type = std::nullopt; break;
      default: entry.type = EntryType::Other; break;
    }
    return Step::Entry;
  }
}

std::optional<struct stat> FolderListing::meta(const char* name, FollowLinks follow) const {
  struct stat meta{};
  if (::fstatat(fd(), name, &meta, follow == FollowLinks::Yes ? 0 : AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return meta;
}

std::optional<EntryType> FolderListing::type_of(const Entry& entry) const {
  if (entry.type) return entry.type;
  const auto own = meta(entry.c_name, FollowLinks::No);
  if (!own) return std::nullopt;
  return entry_type(*own);
}

EntryType entry_type(const struct stat& meta) {
  if (S_ISREG(meta.st_mode)) return EntryType::Regular;
  if (S_ISDIR(meta.st_mode)) return EntryType::Folder;
  if (S_ISLNK(meta.st_mode)) return EntryType::Link;
  return EntryType::Other;
}

// ---- scan_folder ----

namespace {

// The parent of a path as written: trailing slashes do not make a component,
// and a lone name or the root has none (the empty path).
sv parent_text(sv path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  if (path == "/") return {};
  const std::size_t slash = path.rfind('/');
  if (slash == sv::npos) return {};
  sv parent = path.substr(0, slash);
  while (parent.size() > 1 && parent.back() == '/') parent.remove_suffix(1);
  return parent.empty() ? sv("/") : parent;
}

std::string last_component_text(sv path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  const sv name = slash == sv::npos ? path : path.substr(slash + 1);
  if (name == "." || name == "..") return {};
  return lossy_utf8(name);
}

ScanResult empty_result(sv folder) {
  ScanResult result;
  result.folder = lossy_utf8(folder);
  result.folder_name = last_component_text(folder);
  return result;
}

ScanResult refused_result(sv folder) {
  ScanResult result = empty_result(folder);
  result.refused = true;
  return result;
}

std::size_t kind_position(const FileKind* kind) { return static_cast<std::size_t>(kind - KINDS.data()); }

bool is_plain_file(const std::optional<struct stat>& meta) { return meta && S_ISREG(meta->st_mode); }

// A link is kept only when it names a file of this very folder: one leading
// elsewhere (a downloaded template can hold such a link) would open that
// other folder as a project and let the preview serve all of it.
bool leads_into(const FolderListing& listing, const FolderListing::Entry& entry, const fs::path& folder) {
  const auto own = listing.type_of(entry);
  if (!own) return false;
  if (*own != EntryType::Link) return true;
  const auto target = canonical_path(folder / fs::path(entry.name));
  return target && target->parent_path() == folder;
}

std::string joined_text(const fs::path& folder, sv name) { return slash_path(folder / fs::path(name)); }

// The same for a folder and a name both known to be UTF-8, joined as
// `folder / name` joins them, without building a path for each kept entry.
std::string joined_text(const std::string& folder, sv name) {
  std::string joined;
  joined.reserve(folder.size() + 1 + name.size());
  joined = folder;
  if (!joined.empty() && joined.back() != '/') joined.push_back('/');
  joined.append(name);
  return joined;
}

struct Kept {
  ScannedFile file;
  const FileKind* kind;
  std::string lower;
};

void sort_scanned(std::vector<Kept>& kept) {
  std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
    if (a.file.picked != b.file.picked) return a.file.picked;
    if (a.kind->is_page != b.kind->is_page) return a.kind->is_page;
    if (a.kind != b.kind) return kind_position(a.kind) < kind_position(b.kind);
    if (a.lower != b.lower) return a.lower < b.lower;
    return a.file.name < b.file.name;
  });
}

}  // namespace

ScanResult scan_folder(sv picked) {
  auto canonical = canonical_path(fs::path(picked));
  if (!canonical) return refused_result(parent_text(picked));
  const fs::path& path = *canonical;
  count_stat();
  const auto meta = file_meta(path, FollowLinks::Yes);
  if (!meta || !path.has_relative_path()) return refused_result(parent_text(picked));
  const fs::path folder = path.parent_path();
  const std::string folder_raw = folder.native();
  if (meta->type == EntryType::Folder || meta->type == EntryType::Link) return refused_result(folder_raw);

  const std::string picked_name = path.filename().native();
  const FileKind* picked_kind = kind_for_name(lossy_utf8(picked_name));
  ScanResult result = empty_result(folder_raw);
  if (!picked_kind) return result;

  const bool folder_is_text = is_valid_utf8(folder_raw);
  std::vector<Kept> kept;
  if (picked_name.front() != '.') {
    count_read_dir();
    auto listing = FolderListing::open(folder);
    if (!listing) return refused_result(folder_raw);
    // Counted once at the end: the entries are the scan's hot loop.
    struct Taken {
      std::size_t count = 0;
      ~Taken() { count_entries_read(count); }
    } taken;
    FolderListing::Entry entry;
    while (true) {
      const auto step = listing->next(entry);
      if (step == FolderListing::Step::End) break;
      if (taken.count == kScanMaxEntries) {
        result.too_big = true;
        break;
      }
      ++taken.count;
      if (step == FolderListing::Step::Failed) return refused_result(folder_raw);
      // The cheap tests first; most entries are not web files.
      if (!folder_is_text || entry.name.front() == '.') continue;
      const FileKind* kind = kind_for_entry_name(entry.name);
      if (!kind) continue;
      // A name that is not UTF-8 could not come back from the page unchanged.
      // Valid UTF-8 is its own text: a name is copied only once it is kept.
      if (!is_valid_utf8(entry.name)) continue;
      // A regular file by the listing's own word is one; a link (followed to
      // a file it may name) or an entry the listing did not type is asked.
      if (entry.type != EntryType::Regular) {
        count_stat();
        if (!is_plain_file(listing->meta(entry.c_name, FollowLinks::Yes))) continue;
        if (!leads_into(*listing, entry, folder)) continue;
      }
      // Names on this system differ by case, so only the exact name is the picked file.
      const bool is_picked = entry.name == picked_name;
      Kept file{{joined_text(folder_raw, entry.name), std::string(entry.name), kind->id, is_picked}, kind, {}};
      kept.push_back(std::move(file));
      if (kept.size() > kScanMaxWebFiles) {
        result.stopped_early = true;
        break;
      }
    }
  }

  const bool listed_whole = !result.too_big && !result.stopped_early;
  const bool has_picked = std::any_of(kept.begin(), kept.end(), [](const Kept& k) { return k.file.picked; });
  if (listed_whole && kept.size() > 1 && has_picked) {
    result.is_project = true;
    for (Kept& k : kept) k.lower = unicode_lower(k.file.name);
    sort_scanned(kept);
    for (Kept& k : kept) result.files.push_back(std::move(k.file));
    return result;
  }

  if (picked_kind->is_page && folder_is_text) {
    if (auto page = read_text_file(path)) {
      for (std::string& name : linked_css_files(page->text, folder)) {
        const FileKind* kind = kind_for_name(name);
        std::string link_path = joined_text(folder, name);
        result.linked_css.push_back({std::move(link_path), std::move(name), kind->id, false});
      }
    }
  }
  return result;
}

std::vector<std::string> linked_css_files(sv page_text, const fs::path& folder) {
  const std::vector<HtmlTag> tags = html_scan_open(page_text);
  std::vector<std::string> accepted;
  for (sv href : linked_stylesheets(tags)) {
    if (accepted.size() == kMaxLinkedCss) break;
    const sv name = href_file_part(href);
    // Only a plain name in the page's own folder: no sub-folders, no parents,
    // no address with a scheme or drive.
    if (name.empty() || name.find('/') != sv::npos || name.find('\\') != sv::npos || name.find("..") != sv::npos ||
        name.find(':') != sv::npos)
      continue;
    const FileKind* kind = kind_for_name(name);
    if (!kind || kind->preview_mode != "swap") continue;
    const bool repeated =
        std::any_of(accepted.begin(), accepted.end(), [&](const std::string& a) { return equals_ascii_nocase(a, name); });
    if (repeated) continue;
    count_stat();
    const auto meta = file_meta(folder / fs::path(name), FollowLinks::Yes);
    if (!meta || meta->type != EntryType::Regular) continue;
    accepted.emplace_back(name);
  }
  return accepted;
}

}  // namespace qb
