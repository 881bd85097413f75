/*
 * Runs work on a task pool, a blocking pool and a serial worker, plus a timer thread. after stores
 * timers in an unsorted vector; the timer thread sleeps until the earliest is due or the list
 * changes, then hands due tasks to the task pool.
 */
#include "framework/runtime.h"

#include <algorithm>

namespace quorl::fw {

Runtime::Runtime() : timer_thread_([this] { run_timers(); }) {}

Runtime::~Runtime() {
  shutdown();
}

void Runtime::spawn(std::function<void()> task) {
  (void)tasks_.enqueue(std::move(task));
}

void Runtime::spawn_serial(std::function<void()> job) {
  (void)serial_.enqueue(std::move(job));
}

void Runtime::after(std::chrono::steady_clock::duration delay, std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (stopping_) return;
  timers_.push_back({std::chrono::steady_clock::now() + delay, std::move(task)});
  timers_changed_.notify_all();
}

void Runtime::run_timers() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // The vector is unsorted, so each pass scans it for the earliest due time.
    auto next = std::min_element(timers_.begin(), timers_.end(),
                                 [](const Timer& a, const Timer& b) { return a.due < b.due; });
    if (next == timers_.end()) {
      timers_changed_.wait(lock);
      continue;
    }
    if (std::chrono::steady_clock::now() < next->due) {
      timers_changed_.wait_until(lock, next->due);
      continue;
    }
    auto task = std::move(next->task);
    timers_.erase(next);
    // The lock is released before spawning, so after() on other threads is not held up; the task
    // runs on the pool, never on the timer thread.
    lock.unlock();
    spawn(std::move(task));
    lock.lock();
  }
}

void Runtime::shutdown() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    timers_.clear();
    timers_changed_.notify_all();
  }
  // The blocking pool shuts down last, so serial jobs and tasks still finishing can still hand it
  // work.
  if (timer_thread_.joinable()) timer_thread_.join();
  serial_.shutdown();
  tasks_.shutdown();
  blocking_.shutdown();
}

}  // namespace quorl::fw
