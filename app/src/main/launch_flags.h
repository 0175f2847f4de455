#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qb {

// The switches of one run, read once from the command line.
struct LaunchFlags {
  bool speed_check = false;
  std::optional<std::uint64_t> speed_start;
  std::optional<std::string> self_test;  // "all" for a bare --self-test
  bool smoke_test = false;
  std::vector<std::string> args;  // positional arguments, unchanged
};

// Skips the program's own path (argv[0]).
LaunchFlags parse_launch_flags(const std::vector<std::string>& argv);

bool is_test_run(const LaunchFlags& flags);

}  // namespace qb
