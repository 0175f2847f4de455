/*
 * Reads and writes the preferences record as JSON. Both overloads of apply_prefs_patch walk one
 * table, kKeyRules, whose functions check a value before they store it, so one bad key never holds
 * back another. At start-up the file's text goes through parse_prefs_text, which also spots
 * repeated keys, then through the same table; the window size is read apart from it. Writing goes
 * from prefs_json through prefs_file_text to safe_write. Nothing here takes a lock, so a caller
 * that shares a StoredPrefs must hold its own.
 */
#include "prefs.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>
#include <system_error>

#include "files/bytes.h"
#include "files/paths.h"
#include "files/safe_write.h"
#include "files/text_file.h"

namespace qb {
namespace {

// Far beyond any real preferences file; a bigger one is not ours to load.
constexpr std::uint64_t kMaxPrefsBytes = 16u << 20;

constexpr std::uint32_t kMinTextSize = 13;
constexpr std::uint32_t kMaxTextSize = 24;

// Clamped as a double before the cast, so no number (1e300, -5) can
// overflow the conversion.
std::optional<std::uint32_t> read_text_size(const Json& value) {
  // The order of the tests matters: is_number_integer() is also true for unsigned values. Without
  // the unsigned branch first, a number above the signed 64-bit range would wrap negative and end
  // as 13 instead of 24.
  double size;
  if (value.is_number_unsigned())
    size = static_cast<double>(std::min<std::uint64_t>(value.get<std::uint64_t>(), kMaxTextSize));
  else if (value.is_number_integer())
    size = static_cast<double>(std::max<std::int64_t>(value.get<std::int64_t>(), kMinTextSize));
  else if (value.is_number_float())
    size = std::round(value.get<double>());  // half away from zero
  else
    return std::nullopt;
  // Comparisons with NaN are false, so the clamp would not catch it and the cast below would be
  // undefined.
  if (std::isnan(size)) return std::nullopt;
  return static_cast<std::uint32_t>(std::clamp(size, double(kMinTextSize), double(kMaxTextSize)));
}

// A string, or null; anything else is no reading at all.
bool read_optional_text(const Json& value, std::optional<std::string>& out) {
  // Null is a usable value that clears `out`; a refused value leaves `out` as it was.
  if (value.is_null()) {
    out.reset();
    return true;
  }
  if (!value.is_string()) return false;
  out = value.get<std::string>();
  return true;
}

// Takes an object with named keys or an array in the order tabs, active, side. Missing parts stay
// empty: [["a","b"],"a"] gives two tabs, "a" active and no side. A part of the wrong type refuses
// the whole session.
std::optional<Session> read_session(const Json& value) {
  Session session;
  const Json* tabs = nullptr;
  const Json* active = nullptr;
  const Json* side = nullptr;
  if (value.is_object()) {
    if (auto it = value.find("tabs"); it != value.end()) tabs = &*it;
    if (auto it = value.find("active"); it != value.end()) active = &*it;
    if (auto it = value.find("side"); it != value.end()) side = &*it;
  } else if (value.is_array()) {
    // Unknown keys of an object are ignored, but an array has only positions, so a fourth element
    // refuses it.
    if (value.size() > 3) return std::nullopt;
    if (value.size() > 0) tabs = &value[0];
    if (value.size() > 1) active = &value[1];
    if (value.size() > 2) side = &value[2];
  } else {
    return std::nullopt;
  }
  if (tabs) {
    auto list = read_string_list(*tabs);
    if (!list) return std::nullopt;
    session.tabs = std::move(*list);
  }
  if (active && !read_optional_text(*active, session.active)) return std::nullopt;
  if (side && !read_optional_text(*side, session.side)) return std::nullopt;
  // An unknown word such as "left" only loses the side; tabs and active are kept.
  if (session.side && *session.side != "shown" && *session.side != "hidden") session.side.reset();
  return session;
}

// Each rule stores its key when the value is usable and answers whether it did.
bool take_text_size(const Json& value, Prefs& prefs) {
  auto size = read_text_size(value);
  if (!size) return false;
  prefs.text_size = *size;
  return true;
}

bool take_save_place(const Json& value, Prefs& prefs) { return read_optional_text(value, prefs.save_place); }

// Replaces the stored list as a whole and never merges; a single element that is not a string
// leaves the old list in place.
bool take_tried(const Json& value, Prefs& prefs) {
  auto list = read_string_list(value);
  if (!list) return false;
  prefs.tried = std::move(*list);
  return true;
}

// Only a real boolean counts: 1 or "true" is refused.
bool take_typing_helpers(const Json& value, Prefs& prefs) {
  if (!value.is_boolean()) return false;
  prefs.typing_helpers = value.get<bool>();
  return true;
}

bool take_autosave(const Json& value, Prefs& prefs) {
  if (!value.is_boolean()) return false;
  prefs.autosave = value.get<bool>();
  return true;
}

// Null clears the session and still answers true, so the clearing counts as a change and gets an
// arrival number.
bool take_session(const Json& value, Prefs& prefs) {
  if (value.is_null()) {
    prefs.session.reset();
    return true;
  }
  auto session = read_session(value);
  if (!session) return false;
  prefs.session = std::move(*session);
  return true;
}

// Ties a JSON key to the function that stores it and to the PrefsArrivals member that numbers it.
struct KeyRule {
  std::string_view key;
  bool (*take)(const Json& value, Prefs& prefs);
  std::uint64_t PrefsArrivals::*arrival;
};

// A new patchable key needs a row here, its own PrefsArrivals member and a line in prefs_json
// under the same spelling, or it will not survive a write and a read.
constexpr KeyRule kKeyRules[] = {
    {"textSize", take_text_size, &PrefsArrivals::text_size},
    {"savePlace", take_save_place, &PrefsArrivals::save_place},
    {"tried", take_tried, &PrefsArrivals::tried},
    {"typingHelpers", take_typing_helpers, &PrefsArrivals::typing_helpers},
    {"autosave", take_autosave, &PrefsArrivals::autosave},
    {"session", take_session, &PrefsArrivals::session},
};

Json optional_text_json(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// Parses the file's text and notes which keys of the top-level object hold
// an object with a key given twice; the parser itself keeps the last one.
struct ParsedFile {
  Json value;
  std::set<std::string> doubled;
};

// Keeps one frame for each open object or array. In {"session":{"side":null,"side":"shown"}} the
// inner frame is marked at the second "side"; when it closes, only the root frame is left and its
// last key, "session", is noted. Repeats in the root itself or deeper down are not noted.
ParsedFile parse_prefs_text(std::string_view text) {
  struct Frame {
    bool object;
    std::set<std::string> keys;
    std::string last_key;
    bool doubled = false;
  };
  std::vector<Frame> frames;
  ParsedFile parsed;
  auto note = [&](int, Json::parse_event_t event, Json& node) {
    switch (event) {
      case Json::parse_event_t::object_start: frames.push_back({true, {}, {}}); break;
      case Json::parse_event_t::array_start: frames.push_back({false, {}, {}}); break;
      case Json::parse_event_t::key: {
        Frame& frame = frames.back();
        frame.last_key = node.get<std::string>();
        if (!frame.keys.insert(frame.last_key).second) frame.doubled = true;
        break;
      }
      case Json::parse_event_t::object_end: {
        // Copied before the pop, which destroys the frame.
        const bool doubled = frames.back().doubled;
        frames.pop_back();
        if (doubled && frames.size() == 1 && frames.back().object) parsed.doubled.insert(frames.back().last_key);
        break;
      }
      case Json::parse_event_t::array_end: frames.pop_back(); break;
      case Json::parse_event_t::value: break;
    }
    // True keeps the element; false would make the parser drop it from the result.
    return true;
  };
  // The last argument turns exceptions off: broken text gives a discarded value, which the caller
  // must test for.
  parsed.value = Json::parse(text.begin(), text.end(), note, false);
  return parsed;
}

}  // namespace

// All or nothing: ["a", 1] gives no list, while [] gives an empty one, which is a valid reading.
std::optional<std::vector<std::string>> read_string_list(const Json& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<std::string> list;
  list.reserve(value.size());
  for (const auto& element : value) {
    if (!element.is_string()) return std::nullopt;
    list.push_back(element.get<std::string>());
  }
  return list;
}

// Takes {"width":…,"height":…} or an array of exactly two numbers, width first; one side alone is
// no size.
std::optional<WindowSize> read_window_size(const Json& value) {
  const Json* width = nullptr;
  const Json* height = nullptr;
  if (value.is_object()) {
    auto w = value.find("width");
    auto h = value.find("height");
    if (w == value.end() || h == value.end()) return std::nullopt;
    width = &*w;
    height = &*h;
  } else if (value.is_array() && value.size() == 2) {
    width = &value[0];
    height = &value[1];
  } else {
    return std::nullopt;
  }
  if (!width->is_number() || !height->is_number()) return std::nullopt;
  return WindowSize{width->get<double>(), height->get<double>()};
}

void apply_prefs_patch(Prefs& prefs, const Json& patch) {
  if (!patch.is_object()) return;
  for (const auto& rule : kKeyRules) {
    auto it = patch.find(rule.key);
    // The answer is dropped because a plain Prefs has no arrival number to update.
    if (it != patch.end()) rule.take(*it, prefs);
  }
}

void apply_prefs_patch(StoredPrefs& stored, const Json& patch, std::uint64_t arrival) {
  if (!patch.is_object()) return;
  for (const auto& rule : kKeyRules) {
    auto it = patch.find(rule.key);
    if (it == patch.end()) continue;
    std::uint64_t& newest = stored.arrivals.*rule.arrival;
    // With 7 stored, a patch numbered 5 is skipped for this key while one numbered 7 or 8 goes on.
    // The test is made per key, so an old patch can still set keys that no newer one has touched.
    if (arrival < newest) continue;
    // The number moves only when the value was stored. If patch 9 holds an unusable textSize, a
    // later-running patch 8 can still set it.
    if (rule.take(*it, stored.values)) newest = arrival;
  }
}

// Writes every key, with null for an empty optional, in the shapes the readers above accept.
Json prefs_json(const Prefs& prefs) {
  Json out = Json::object();
  out["textSize"] = prefs.text_size;
  out["savePlace"] = optional_text_json(prefs.save_place);
  out["tried"] = prefs.tried;
  out["typingHelpers"] = prefs.typing_helpers;
  out["autosave"] = prefs.autosave;
  if (prefs.session) {
    Json session = Json::object();
    session["tabs"] = prefs.session->tabs;
    session["active"] = optional_text_json(prefs.session->active);
    session["side"] = optional_text_json(prefs.session->side);
    out["session"] = std::move(session);
  } else {
    out["session"] = nullptr;
  }
  if (prefs.window_size) {
    Json size = Json::object();
    size["width"] = prefs.window_size->width;
    size["height"] = prefs.window_size->height;
    out["windowSize"] = std::move(size);
  } else {
    out["windowSize"] = nullptr;
  }
  return out;
}

std::string prefs_file_text(const Prefs& prefs) {
  // The replace handler turns invalid UTF-8, say in a folder name, into the replacement character;
  // the default one would throw.
  return prefs_json(prefs).dump(2, ' ', false, nlohmann::detail::error_handler_t::replace);
}

Result<void> write_prefs(const std::filesystem::path& path, const Prefs& prefs) {
  std::string text;
  // The text is built in full before the disk is touched, so a failure here leaves the old file
  // alone.
  try {
    text = prefs_file_text(prefs);
  } catch (...) {
    return FileError::CannotWrite;
  }
  // A failure to make the folder is not reported by itself; the result of safe_write is what the
  // caller gets.
  std::error_code ignored;
  std::filesystem::create_directories(path.parent_path(), ignored);
  return safe_write(path, as_bytes(text), MustNotExist::No);
}

Prefs read_prefs_file(const std::filesystem::path& path) {
  Prefs prefs;
  auto bytes = read_file_bytes(path, kMaxPrefsBytes);
  if (!bytes) return prefs;
  ParsedFile parsed = parse_prefs_text(*bytes);
  if (parsed.value.is_discarded()) return prefs;
  // A record with a key given twice is no reading of that record.
  if (parsed.doubled.contains("session")) parsed.value.erase("session");
  // A root that is not an object changes nothing here. A doubled session was removed first, so it
  // stays at its default.
  apply_prefs_patch(prefs, parsed.value);
  // The table has no row for windowSize, so it is read here; a doubled or unusable one leaves the
  // size unset.
  if (parsed.value.is_object() && !parsed.doubled.contains("windowSize")) {
    if (auto it = parsed.value.find("windowSize"); it != parsed.value.end()) prefs.window_size = read_window_size(*it);
  }
  // Checked last, once the file's value is in place. Only the returned copy is cleared, not the
  // file.
  if (prefs.save_place && !is_folder(*prefs.save_place)) prefs.save_place.reset();
  return prefs;
}

}  // namespace qb
