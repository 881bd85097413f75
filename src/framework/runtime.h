#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

namespace quorl::fw {

// The asynchronous runtime: tasks, blocking jobs and timers. Tasks may block (a core-program
// run, a native call, a lock held across a network wait), so the pool grows on demand and idle
// threads retire after a while instead of letting a few long waits starve everything else.
class Runtime {
 public:
  Runtime();
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // An asynchronous task (command bodies, the binding watcher's cycles).
  void spawn(std::function<void()> task);
  // A job for the blocking threads (the workspace attach, memory-service requests).
  void spawn_blocking(std::function<void()> job);

  // Runs `job` on a blocking thread and waits for its value. Once the runtime is shut down
  // the job runs on the calling thread instead: dropped, it would leave the caller with no
  // value at all.
  template <class F>
  auto run_blocking(F&& job) -> std::invoke_result_t<F> {
    using T = std::invoke_result_t<F>;
    auto task = std::make_shared<std::packaged_task<T()>>(std::forward<F>(job));
    auto done = task->get_future();
    if (!enqueue([task] { (*task)(); })) (*task)();
    return done.get();
  }

  // Runs `task` as a task once `delay` has passed on the monotonic clock.
  void after(std::chrono::steady_clock::duration delay, std::function<void()> task);

  // Stops accepting work and waits for running tasks and pending timers to be dropped.
  void shutdown();

 private:
  struct Timer {
    std::chrono::steady_clock::time_point due;
    std::function<void()> task;
  };
  // Queues `task` for a thread; false (and the task dropped) once the runtime is shut down.
  bool enqueue(std::function<void()> task);
  void work();
  void run_timers();

  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable timers_changed_;
  std::deque<std::function<void()>> queue_;
  std::vector<Timer> timers_;
  size_t idle_ = 0;
  size_t threads_ = 0;
  bool stopping_ = false;
  std::condition_variable all_done_;
  std::thread timer_thread_;
};

}  // namespace quorl::fw
