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
  // --test-fault=WHERE: the page throws at WHERE, so the window checks can
  // see that a broken run still ends with a report. Heeded in test runs only.
  std::optional<std::string> test_fault;
  std::vector<std::string> args;  // positional arguments, unchanged
};

// Skips the program's own path (argv[0]).
LaunchFlags parse_launch_flags(const std::vector<std::string>& argv);

bool is_test_run(const LaunchFlags& flags);

// The run's preview nonce: 32 lower-case hex digits, SipHash-1-3 of the
// empty input under a random key and under the key with k0 + 1.
std::string make_session_token();
std::string session_token_for_key(std::uint64_t k0, std::uint64_t k1);

}  // namespace qb
