/*
 * Looks for the pages beside a file that refer to it. The path text is checked first, then the
 * file itself, and only then is the folder listed; the page names are sorted, cut to a fixed
 * number, and the remaining pages are read, decoded and searched. A failed check gives an empty
 * list instead of an error, and a page that cannot be read or decoded is left out.
 */
#include "refs/pages_using.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>

#include "files/fs_counters.h"
#include "files/paths.h"
#include "files/plain_read.h"
#include "files/text_codec.h"
#include "kinds/kinds.h"
#include "project/html_tags.h"
#include "refs/reference_scan.h"
#include "refs/walk.h"

namespace qb {
namespace {

namespace fs = std::filesystem;

bool is_page_name(const std::string& name) {
  const FileKind* kind = kind_for_name(name);
  return kind && kind->is_page;
}

// The page names among the first `budget` entries of the listing.
std::vector<std::string> pages_in_folder(DIR* dir, std::uint64_t budget) {
  std::vector<std::string> names;
  while (budget > 0) {
    const dirent* entry = ::readdir(dir);
    if (!entry) break;
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // Charged before the type and name checks, so entries that are no pages use up the budget too.
    --budget;
    count_entry_read();
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN) {
      struct stat info;
      count_stat();
      if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
      // What is neither a regular file nor a folder is marked as a link here, so the filter below
      // drops it.
      type = S_ISREG(info.st_mode) ? DT_REG : S_ISDIR(info.st_mode) ? DT_DIR : DT_LNK;
    }
    if (type == DT_DIR || type == DT_LNK || !is_valid_utf8(name) || !is_page_name(name)) continue;
    names.push_back(name);
  }
  return names;
}

}  // namespace

bool page_order(const std::string& a, const std::string& b) {
  const bool a_index = equals_ascii_nocase(a, "index.html"), b_index = equals_ascii_nocase(b, "index.html");
  if (a_index != b_index) return a_index;
  const std::string la = unicode_lower(a), lb = unicode_lower(b);
  if (la != lb) return la < lb;
  // Names that differ only in case fall back to their bytes, so the order does not depend on how
  // the folder was listed.
  return a < b;
}

std::vector<std::string> pages_using(const std::string& path_text) {
  if (path_text.find('\0') != std::string::npos) return {};
  const fs::path path(path_text);
  const std::string name = path.filename().native();
  if (!path.has_parent_path() || name.empty() || name == "." || name == ".." || !is_valid_utf8(name)) return {};
  if (kind_for_name(name)) return {};
  const auto meta = file_meta(path, FollowLinks::Yes);
  count_stat();
  if (!meta || meta->type == EntryType::Folder) return {};

  const fs::path folder = path.parent_path();
  DIR* dir = ::opendir(folder.c_str());
  count_read_dir();
  if (!dir) return {};
  std::vector<std::string> names = pages_in_folder(dir, kPagesEntryBudget);
  ::closedir(dir);
  // Sorting comes before the cut, so an index.html that was listed is among the pages kept.
  std::sort(names.begin(), names.end(), page_order);
  if (names.size() > kPagesExamined) names.resize(kPagesExamined);

  // With no folder here or in the scan below, the page's own folder acts as the root: `photo.jpg`,
  // `./photo.jpg` and `/photo.jpg` match, `../photo.jpg` does not. The new name repeats the old
  // one, since only the presence of a hit counts.
  const ReferenceTarget target{{}, name, name};
  std::vector<std::string> using_pages;
  for (const std::string& page : names) {
    const fs::path page_path = folder / page;
    auto bytes = read_plain_file(page_path, kWalkMaxBytes);
    if (!bytes) continue;
    auto decoded = decode_text(as_bytes(*bytes));
    if (!decoded) continue;
    if (!scan_references(decoded->text, ScanMode::Html, {}, target, OffsetUnit::Bytes).empty())
      using_pages.push_back(slash_path_ref(page_path));
  }
  return using_pages;
}

}  // namespace qb
