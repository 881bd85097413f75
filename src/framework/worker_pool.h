#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace quorl::fw {

// Threads for work that may block (a child process, a native call, the network): the pool grows
// on demand, so a few long waits never starve the rest, and a thread idle for a while retires.
class WorkerPool {
 public:
  WorkerPool() = default;
  ~WorkerPool() { shutdown(); }
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues `job` for a thread; false (and the job dropped) once the pool is shut down.
  bool enqueue(std::function<void()> job);

  // Stops accepting work and waits until every thread has run the work queued before and ended.
  void shutdown();

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable all_done_;
  std::deque<std::function<void()>> queue_;
  std::size_t idle_ = 0;
  std::size_t threads_ = 0;
  bool stopping_ = false;
};

}  // namespace quorl::fw
