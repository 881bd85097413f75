#include "framework/runtime.h"

#include <algorithm>

namespace quorl::fw {
namespace {
constexpr auto kIdleRetirement = std::chrono::seconds(30);
}

Runtime::Runtime() : timer_thread_([this] { run_timers(); }) {}

Runtime::~Runtime() { shutdown(); }

void Runtime::spawn(std::function<void()> task) {
  (void)enqueue(std::move(task));
}

void Runtime::spawn_blocking(std::function<void()> job) {
  (void)enqueue(std::move(job));
}

bool Runtime::enqueue(std::function<void()> task) {
  std::unique_lock lock(mutex_);
  if (stopping_) return false;
  queue_.push_back(std::move(task));
  // An idle thread that was woken but has not yet taken its task still counts as idle, so
  // every queued task needs an idle thread of its own; otherwise a task could end up queued
  // behind one that blocks.
  if (queue_.size() <= idle_) {
    work_ready_.notify_one();
    return true;
  }
  ++threads_;
  std::thread([this] { work(); }).detach();
  return true;
}

void Runtime::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    while (!queue_.empty()) {
      auto task = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      task();
      task = nullptr;
      lock.lock();
    }
    if (stopping_) break;
    ++idle_;
    bool woke = work_ready_.wait_for(lock, kIdleRetirement,
                                     [this] { return !queue_.empty() || stopping_; });
    --idle_;
    if (!woke) break;
  }
  --threads_;
  all_done_.notify_all();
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
    lock.unlock();
    spawn(std::move(task));
    lock.lock();
  }
}

void Runtime::shutdown() {
  std::unique_lock lock(mutex_);
  if (!stopping_) {
    stopping_ = true;
    timers_.clear();
    work_ready_.notify_all();
    timers_changed_.notify_all();
  }
  if (timer_thread_.joinable()) {
    lock.unlock();
    timer_thread_.join();
    lock.lock();
  }
  all_done_.wait(lock, [this] { return threads_ == 0; });
}

}  // namespace quorl::fw
