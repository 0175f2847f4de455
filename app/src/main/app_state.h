#pragma once
// The one application state record, reachable from every command body.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

#include "launch_flags.h"

namespace qb {

struct AppState {
  LaunchFlags launch;
  std::string session_token;
  std::filesystem::path prefs_path;

  std::atomic<bool> quitting{false};
  std::atomic<bool> any_changed{false};
  std::atomic<bool> dialog_open{false};
  std::atomic<bool> close_deferred{false};
  std::atomic<bool> window_shown{false};
  std::atomic<std::uint64_t> close_count{0};
  std::atomic<std::uint64_t> pending_close{0};

  bool is_test_run() const { return qb::is_test_run(launch); }
};

}  // namespace qb
