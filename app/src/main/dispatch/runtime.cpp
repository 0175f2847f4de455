#include "dispatch/runtime.h"

#include <algorithm>

namespace qb {

TaskPool::TaskPool(unsigned threads) {
  threads_.reserve(threads);
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

TaskPool::~TaskPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void TaskPool::spawn(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void TaskPool::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and nothing left to run
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();
  }
}

namespace {
unsigned pool_size() {
  // Some commands block their worker (a native dialog, a slow disk), so the
  // pool is wider than the core count on small machines.
  return std::clamp(std::thread::hardware_concurrency(), 4u, 16u);
}
}  // namespace

Runtime::Runtime() : tasks(pool_size()), blocking(pool_size()) {}

}  // namespace qb
