#include "launch_flags.h"

#include <string_view>

namespace qb {
namespace {

// An optional "+" then decimal digits that fit in 64 unsigned bits.
std::optional<std::uint64_t> parse_speed_start(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

LaunchFlags parse_launch_flags(const std::vector<std::string>& argv) {
  LaunchFlags flags;
  constexpr std::string_view kSpeedStart = "--speed-start=";
  constexpr std::string_view kSelfTest = "--self-test=";
  for (std::size_t i = 1; i < argv.size(); ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--speed-check") {
      flags.speed_check = true;
    } else if (arg.starts_with(kSpeedStart)) {
      flags.speed_start = parse_speed_start(arg.substr(kSpeedStart.size()));
    } else if (arg == "--self-test") {
      flags.self_test = "all";
    } else if (arg.starts_with(kSelfTest)) {
      flags.self_test = std::string(arg.substr(kSelfTest.size()));
    } else if (arg == "--smoke-test") {
      flags.smoke_test = true;
    } else if (arg.empty() || arg.front() != '-') {
      flags.args.emplace_back(arg);
    }
  }
  return flags;
}

bool is_test_run(const LaunchFlags& flags) {
  return flags.self_test.has_value() || flags.speed_check || flags.smoke_test;
}

}  // namespace qb
