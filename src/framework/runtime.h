#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include "framework/serial_worker.h"
#include "framework/worker_pool.h"

namespace quorl::fw {

// Which thread runs what, and what it owns:
//
// - The main thread runs the window event loop. It alone touches GTK and the web views: the
//   windows, the page bridge (requests arrive and replies leave here), events on their way into
//   the pages, and at exit the exit hook. It never waits for a child process, a native call or
//   the network; work from other threads reaches it through the back end's main-thread queue.
// - The serial worker runs the synchronous commands, one at a time in the order their requests
//   arrived, each to its end with no time limit. A core program that hangs holds up only the
//   synchronous commands queued behind it, never the window.
// - The task pool runs the asynchronous commands, the binding watcher's cycles and every timer's
//   task. Tasks may block (a core-program run, a native call, a network wait, a lock), so the
//   pool grows on demand.
// - The blocking pool runs the long jobs that a task hands over and waits for (the workspace
//   attach, memory-service requests), so that they never sit on a task thread.
// - Threads of their own, outside the runtime: the memory service's output reader, the reapers
//   of children nobody waits for (support/process), the one that tells the memory service the
//   workspace opened, and the timer thread below.
//
// Shared values are guarded where they live (the volume state by its lock, the run registry and
// the memory service by their mutexes) and never by the thread that happens to use them.
class Runtime {
 public:
  Runtime();
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // An asynchronous task on the task pool.
  void spawn(std::function<void()> task);
  // A job for the serial worker, after every job queued before it.
  void spawn_serial(std::function<void()> job);

  // Runs `job` on the blocking pool and waits for its value. Once the runtime is shut down the
  // job runs on the calling thread instead: dropped, it would leave the caller with no value.
  template <class F>
  auto run_blocking(F&& job) -> std::invoke_result_t<F> {
    using T = std::invoke_result_t<F>;
    auto task = std::make_shared<std::packaged_task<T()>>(std::forward<F>(job));
    auto done = task->get_future();
    if (!blocking_.enqueue([task] { (*task)(); })) (*task)();
    return done.get();
  }

  // Runs `task` on the task pool once `delay` has passed on the monotonic clock.
  void after(std::chrono::steady_clock::duration delay, std::function<void()> task);

  // Stops accepting work, drops pending timers and waits for the work already queued to end.
  void shutdown();

 private:
  struct Timer {
    std::chrono::steady_clock::time_point due;
    std::function<void()> task;
  };
  void run_timers();

  WorkerPool tasks_;
  WorkerPool blocking_;
  SerialWorker serial_;
  std::mutex mutex_;
  std::condition_variable timers_changed_;
  std::vector<Timer> timers_;
  bool stopping_ = false;
  std::thread timer_thread_;
};

}  // namespace quorl::fw
