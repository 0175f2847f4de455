#pragma once
// The learner's preferences and prefs.json. Reading never fails: every key is
// taken on its own, and a missing, unreadable or bad value keeps its default.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "files/file_error.h"
#include "json.h"

namespace qb {

struct Session {
  std::vector<std::string> tabs;
  std::optional<std::string> active;
  std::optional<std::string> side;  // "shown" or "hidden"
};

struct WindowSize {
  double width = 0;
  double height = 0;
};

struct Prefs {
  std::uint32_t text_size = 16;
  std::optional<std::string> save_place;
  std::vector<std::string> tried;
  bool typing_helpers = true;
  bool autosave = false;
  std::optional<Session> session;
  std::optional<WindowSize> window_size;
};

// For each key a patch can set, the arrival number of the newest call that
// set it. Patches run as tasks and may take the lock out of order; an older
// patch must not undo a newer one.
struct PrefsArrivals {
  std::uint64_t text_size = 0;
  std::uint64_t save_place = 0;
  std::uint64_t tried = 0;
  std::uint64_t typing_helpers = 0;
  std::uint64_t autosave = 0;
  std::uint64_t session = 0;
};

// What the application state keeps under the preferences mutex.
struct StoredPrefs {
  Prefs values;
  PrefsArrivals arrivals;
};

// Changes the keys of `patch` that hold a usable value; a value that is not
// an object changes nothing, and `windowSize` is never taken from it.
void apply_prefs_patch(Prefs& prefs, const Json& patch);

// As above, skipping each key that a call which arrived after `arrival`
// already set.
void apply_prefs_patch(StoredPrefs& stored, const Json& patch, std::uint64_t arrival);

std::optional<WindowSize> read_window_size(const Json& value);

// The strings of an array whose every element is a string, in order.
std::optional<std::vector<std::string>> read_string_list(const Json& value);

// The record as a JSON object, keys in file order.
Json prefs_json(const Prefs& prefs);

// The exact bytes of prefs.json: pretty JSON with a two-space indent and no
// line feed after the closing brace.
std::string prefs_file_text(const Prefs& prefs);

// Makes the file's folder with its parents, then swaps the file in through
// the safe write. CannotWrite, or the safe write's own code, on failure.
Result<void> write_prefs(const std::filesystem::path& path, const Prefs& prefs);

// The preferences as start-up reads them from prefs.json: the defaults with
// every usable key of the file applied, the file's window size, and a save
// place that no longer names a folder cleared.
Prefs read_prefs_file(const std::filesystem::path& path);

}  // namespace qb
