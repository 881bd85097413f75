#include "framework/worker_pool.h"

#include <chrono>
#include <thread>

namespace quorl::fw {
namespace {
constexpr auto kIdleRetirement = std::chrono::seconds(30);
}

bool WorkerPool::enqueue(std::function<void()> job) {
  std::unique_lock lock(mutex_);
  if (stopping_) return false;
  queue_.push_back(std::move(job));
  // An idle thread that was woken but has not yet taken its job still counts as idle, so every
  // queued job needs an idle thread of its own; otherwise a job could end up queued behind one
  // that blocks.
  if (queue_.size() <= idle_) {
    work_ready_.notify_one();
    return true;
  }
  ++threads_;
  std::thread([this] { work(); }).detach();
  return true;
}

void WorkerPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    while (!queue_.empty()) {
      auto job = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      job();
      job = nullptr;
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

void WorkerPool::shutdown() {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  work_ready_.notify_all();
  all_done_.wait(lock, [this] { return threads_ == 0; });
}

}  // namespace quorl::fw
