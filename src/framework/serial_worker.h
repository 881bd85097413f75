#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace quorl::fw {

// One thread that runs its jobs one at a time, in the order they were queued, each to its end.
// The thread starts with the first job.
class SerialWorker {
 public:
  SerialWorker() = default;
  ~SerialWorker() { shutdown(); }
  SerialWorker(const SerialWorker&) = delete;
  SerialWorker& operator=(const SerialWorker&) = delete;

  // Queues `job`; false (and the job dropped) once the worker is shut down.
  bool enqueue(std::function<void()> job);

  // Stops accepting work, lets the thread run what was queued before and waits for it to end.
  void shutdown();

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace quorl::fw
