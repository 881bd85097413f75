#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace quorl::memory {

// A channel that carries exactly one value from one thread to a waiting one. The first value
// sent is kept; later sends are dropped, so a late or repeated answer can never overwrite it.
template <class T>
class OneShot {
 public:
  // Answers whether this value was the one kept.
  bool send(T value) {
    std::lock_guard lock(mutex_);
    if (value_) return false;
    value_.emplace(std::move(value));
    arrived_.notify_all();
    return true;
  }

  // The value, once it has arrived; nothing when `timeout` passes first.
  std::optional<T> wait_for(std::chrono::steady_clock::duration timeout) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, timeout, [this] { return value_.has_value(); });
    return take(lock);
  }

  // The value if it has already arrived, without waiting.
  std::optional<T> poll() {
    std::unique_lock lock(mutex_);
    return take(lock);
  }

 private:
  std::optional<T> take(std::unique_lock<std::mutex>&) {
    if (!value_ || taken_) return std::nullopt;
    taken_ = true;
    return std::move(*value_);
  }

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::optional<T> value_;
  bool taken_ = false;
};

}  // namespace quorl::memory
