#pragma once
// A flag written by calls that may finish out of order: each write carries
// the arrival number of its call, and a write older than the one already
// stored is dropped. Value and number share one atomic word, so a reader
// never sees a stale value win over a newer one.
#include <atomic>
#include <cstdint>

namespace qb {

class LatestFlag {
 public:
  bool load() const { return (word_.load() & 1u) != 0; }

  // Stores `value` unless a call that arrived later already stored one.
  // Answers false when the write was stale and dropped.
  bool store_if_newer(std::uint64_t arrival, bool value) {
    const std::uint64_t mine = (arrival << 1) | (value ? 1u : 0u);
    std::uint64_t seen = word_.load();
    while ((seen >> 1) <= arrival) {
      if (word_.compare_exchange_weak(seen, mine)) return true;
    }
    return false;
  }

 private:
  std::atomic<std::uint64_t> word_{0};
};

}  // namespace qb
