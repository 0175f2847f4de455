#pragma once
// The small look at the folder of one picked file: is it part of a few web
// files the learner may want to open together, and which style files does a
// lone page link. It lists one folder, never descends, and reads at most the
// picked page.
#include <cstddef>
#include <cstdint>
#include <dirent.h>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

#include "files/paths.h"

namespace qb {

inline constexpr std::size_t kScanMaxEntries = 2'000;
inline constexpr std::size_t kScanMaxWebFiles = 20;
inline constexpr std::size_t kMaxLinkedCss = 5;

struct ScannedFile {
  std::string path;  // the folder joined with the name, as text
  std::string name;
  std::string_view kind;  // the kind row's id
  bool picked = false;
};

struct ScanResult {
  std::string folder;
  std::string folder_name;
  bool is_project = false;
  bool refused = false;
  bool too_big = false;
  bool stopped_early = false;
  std::vector<ScannedFile> files;       // only when is_project
  std::vector<ScannedFile> linked_css;  // only when not a project and the picked file is a page
};

ScanResult scan_folder(std::string_view picked);

// The names (at most five) of the style files the page links by a plain name
// in its own folder and that exist there as files, as written in the page.
std::vector<std::string> linked_css_files(std::string_view page_text, const std::filesystem::path& folder);

// One folder listing as the scans read it: entries come as raw names with the
// type the listing gives, `.` and `..` left out. Metadata of an entry is
// asked relative to the open folder, so a long folder path is not walked
// again for every entry.
class FolderListing {
 public:
  struct Entry {
    const char* c_name = nullptr;   // raw bytes, valid until the next call
    std::string_view name;          // the same bytes
    std::optional<EntryType> type;  // from the listing, not following links; none when it did not say
  };
  enum class Step { Entry, End, Failed };

  // Nothing when the listing cannot start.
  static std::optional<FolderListing> open(const std::filesystem::path& folder);
  // A sub-folder of an open listing; never follows a link.
  static std::optional<FolderListing> open_child(const FolderListing& parent, const char* name);

  FolderListing(FolderListing&& other) noexcept : dir_(other.dir_) { other.dir_ = nullptr; }
  FolderListing& operator=(FolderListing&&) = delete;
  FolderListing(const FolderListing&) = delete;
  ~FolderListing();

  Step next(Entry& entry);

  // stat (following links) or lstat of an entry; nothing when it fails. The
  // caller counts the query.
  std::optional<struct stat> meta(const char* name, FollowLinks follow) const;
  // The entry's own type, asking the file system only when the listing did not say.
  std::optional<EntryType> type_of(const Entry& entry) const;

  int fd() const;

 private:
  explicit FolderListing(DIR* dir) : dir_(dir) {}
  DIR* dir_;
};

EntryType entry_type(const struct stat& meta);

}  // namespace qb
