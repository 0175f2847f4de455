#pragma once
// The one application state record, reachable from every command body.
#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "latest_flag.h"
#include "launch_flags.h"
#include "prefs.h"

namespace qb {

// A value that can only be reached while its mutex is held: `lock()` answers
// a guard that is the value for as long as it lives.
template <class T>
class Locked {
 public:
  class Guard {
   public:
    T& operator*() const { return *value_; }
    T* operator->() const { return value_; }

   private:
    friend class Locked;
    Guard(std::mutex& mutex, T& value) : lock_(mutex), value_(&value) {}
    std::unique_lock<std::mutex> lock_;
    T* value_;
  };

  Guard lock() { return Guard(mutex_, value_); }

 private:
  std::mutex mutex_;
  T value_{};
};

// A value behind a read-write lock: many readers at once, or one writer.
template <class T>
class RwLocked {
 public:
  class ReadGuard {
   public:
    const T& operator*() const { return *value_; }
    const T* operator->() const { return value_; }

   private:
    friend class RwLocked;
    ReadGuard(std::shared_mutex& mutex, const T& value) : lock_(mutex), value_(&value) {}
    std::shared_lock<std::shared_mutex> lock_;
    const T* value_;
  };

  class WriteGuard {
   public:
    T& operator*() const { return *value_; }
    T* operator->() const { return value_; }

   private:
    friend class RwLocked;
    WriteGuard(std::shared_mutex& mutex, T& value) : lock_(mutex), value_(&value) {}
    std::unique_lock<std::shared_mutex> lock_;
    T* value_;
  };

  ReadGuard read() { return ReadGuard(mutex_, value_); }
  WriteGuard write() { return WriteGuard(mutex_, value_); }

 private:
  std::shared_mutex mutex_;
  T value_{};
};

// The native menu's items, defined by the shell; the state only keeps them.
struct MenuHandles;

// The preview scheme keeps at most this many trace lines, dropping the oldest.
inline constexpr std::size_t kPreviewTraceCap = 3000;

struct AppState {
  // Set once before the page can call, never changed: read without a lock.
  LaunchFlags launch;
  std::string session_token;  // 32 lower-case hex digits, the preview's nonce
  std::filesystem::path prefs_path;
  std::filesystem::path gallery_dir;  // the template gallery; empty when no place was found

  // Writers take the text lock before the picture lock and hold both for a
  // batch; readers hold one at a time. The allowed roots are never held
  // together with a buffer lock.
  RwLocked<std::unordered_map<std::string, std::string>> text_buffers;
  // The bytes `picture_bytes` holds for the whole run: shared, never copied.
  RwLocked<std::unordered_map<std::string, std::span<const unsigned char>>> picture_buffers;
  RwLocked<std::set<std::string>> allowed_roots;  // canonical folder paths

  Locked<StoredPrefs> prefs;
  Locked<std::shared_ptr<MenuHandles>> menu_handles;  // null until the menu is built

  std::atomic<std::uint64_t> close_count{0};
  std::atomic<std::uint64_t> pending_close{0};  // 0: no close request waits for its ack
  // The arrival number of the last call dispatched before the pending request
  // was sent: an ack that reached the host no later than that cannot be its.
  std::atomic<std::uint64_t> close_sent_after{0};

  Locked<std::deque<std::string>> preview_trace;  // oldest first, test runs only
  Locked<std::vector<std::string>> browser_opened;  // test runs: pages not opened in the browser
  Locked<std::map<std::string, std::vector<std::uint8_t>>> rewrites;  // bytes before a rewrite

  std::atomic<bool> quitting{false};
  // The `anyChanged` of the newest menu state; menu states can finish out of
  // order, and a stale "nothing unsaved" must never let a close quit.
  LatestFlag any_changed;
  std::atomic<bool> dialog_open{false};
  std::atomic<bool> close_deferred{false};
  std::atomic<bool> window_shown{false};

  bool is_test_run() const { return qb::is_test_run(launch); }
};

// Fills a fresh state the way start-up does: the launch switches, the run's
// session token, the gallery folder, the path of prefs.json in the
// configuration folder (made with its parents) and the preferences read from
// it. False when the configuration folder cannot be made, which ends
// start-up; the state is filled either way.
bool init_app_state(AppState& state, LaunchFlags flags);

// Writes the preferences to prefs.json, except in a test run: a test run's
// changes (its session, tried topics, save place, window size) stay in
// memory, so a run on a learner's machine leaves their preferences as they
// were. A failed write keeps the values in memory too.
void store_prefs(const AppState& state, const Prefs& prefs);

}  // namespace qb
