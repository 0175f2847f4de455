#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qb {

// A fixed pool of worker threads running tasks in the order they were
// spawned; tasks may finish in any order. Commands run on one pool, and the
// blocking scheme answers on another, so a slow disk read never starves the
// page's commands.
class TaskPool {
 public:
  explicit TaskPool(unsigned threads);
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  void spawn(std::function<void()> task);

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

struct Runtime {
  Runtime();
  TaskPool tasks;
  TaskPool blocking;
};

}  // namespace qb
