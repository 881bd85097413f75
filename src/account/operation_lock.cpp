/*
 * A first-come ticket lock: lock() draws a ticket and waits until serving_ reaches it, and
 * releasing advances serving_ and wakes every waiter.
 */
#include "account/operation_lock.h"

#include <utility>

namespace quorl::account {

void OperationLock::Guard::unlock() {
  if (lock_) std::exchange(lock_, nullptr)->release();
}

OperationLock::Guard OperationLock::lock() {
  std::unique_lock held(mutex_);
  const std::uint64_t ticket = next_ticket_++;
  turn_changed_.wait(held, [&] { return serving_ == ticket; });
  return Guard(this);
}

std::uint64_t OperationLock::takers() const {
  std::lock_guard held(mutex_);
  // With five tickets drawn and two served, 5 − 2 = 3 takers remain.
  return next_ticket_ - serving_;
}

void OperationLock::release() {
  {
    std::lock_guard held(mutex_);
    ++serving_;
  }
  turn_changed_.notify_all();
}

}  // namespace quorl::account
