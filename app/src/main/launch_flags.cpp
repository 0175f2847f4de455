#include "launch_flags.h"

#include <sys/random.h>

#include <string_view>

#include "files/fingerprint.h"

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
  constexpr std::string_view kTestFault = "--test-fault=";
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
    } else if (arg.starts_with(kTestFault)) {
      flags.test_fault = std::string(arg.substr(kTestFault.size()));
    } else if (arg.empty() || arg.front() != '-') {
      flags.args.emplace_back(arg);
    }
  }
  return flags;
}

bool is_test_run(const LaunchFlags& flags) {
  return flags.self_test.has_value() || flags.speed_check || flags.smoke_test;
}

std::string session_token_for_key(std::uint64_t k0, std::uint64_t k1) {
  return hex16(siphash13({}, SipKey{k0, k1})) + hex16(siphash13({}, SipKey{k0 + 1, k1}));
}

std::string make_session_token() {
  std::uint64_t key[2] = {0, 0};
  auto* bytes = reinterpret_cast<unsigned char*>(key);
  std::size_t got = 0;
  while (got < sizeof key) {
    const ssize_t n = getrandom(bytes + got, sizeof key - got, 0);
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  return session_token_for_key(key[0], key[1]);
}

}  // namespace qb
