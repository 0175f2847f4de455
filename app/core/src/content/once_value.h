#pragma once
// A process-wide value built by its first reader: readers that come while it
// is being built wait for it, later reads take no lock. The build must not
// throw: a failure is part of the value, so it is never built twice and its
// error line never repeats.
#include <atomic>
#include <mutex>
#include <optional>

namespace qb {

template <class T>
class OnceValue {
 public:
  template <class Build>
  const T& get(Build&& build) {
    if (ready_.load(std::memory_order_acquire)) return *value_;
    std::lock_guard lock(mutex_);
    if (!ready_.load(std::memory_order_relaxed)) {
      value_.emplace(build());
      ready_.store(true, std::memory_order_release);
    }
    return *value_;
  }

 private:
  std::atomic<bool> ready_{false};
  std::mutex mutex_;
  std::optional<T> value_;
};

}  // namespace qb
