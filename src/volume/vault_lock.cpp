/*
 * Implements the writer-preferring lock with a first-come queue: fast paths take the lock only
 * when nobody is queued, queued threads wait on one condition variable, and every release calls
 * admit_waiters, which marks waiters admitted in order and updates the counts before waking them.
 */
#include "volume/vault_lock.h"

namespace quorl::volume {

bool VaultLock::try_lock_shared() {
  std::lock_guard held(mutex_);
  // A non-empty queue refuses readers even without a writer, so a writer already waiting is not
  // overtaken.
  if (writer_ || !queue_.empty()) return false;
  ++readers_;
  return true;
}

void VaultLock::lock_shared() {
  std::unique_lock held(mutex_);
  if (!writer_ && queue_.empty()) {
    ++readers_;
    return;
  }
  wait_in_queue(held, Mode::Read);
}

void VaultLock::unlock_shared() {
  std::lock_guard held(mutex_);
  --readers_;
  admit_waiters();
}

bool VaultLock::try_lock() {
  std::lock_guard held(mutex_);
  if (writer_ || readers_ > 0 || !queue_.empty()) return false;
  writer_ = true;
  return true;
}

void VaultLock::lock() {
  std::unique_lock held(mutex_);
  if (!writer_ && readers_ == 0 && queue_.empty()) {
    writer_ = true;
    return;
  }
  wait_in_queue(held, Mode::Write);
}

void VaultLock::unlock() {
  std::lock_guard held(mutex_);
  writer_ = false;
  admit_waiters();
}

std::size_t VaultLock::queued() const {
  std::lock_guard held(mutex_);
  return queue_.size();
}

void VaultLock::wait_in_queue(std::unique_lock<std::mutex>& held, Mode mode) {
  Waiter self{.mode = mode};
  queue_.push_back(&self);
  if (on_queued_) on_queued_();
  // admit_waiters() hands the lock over before waking us, so nobody can slip in between.
  admitted_.wait(held, [&] { return self.admitted; });
}

// Example: after a writer's unlock with queue [Read, Read, Write, Read], both readers enter
// (readers_ = 2), then the Write stops the loop because readers_ > 0, and the last reader stays
// behind it.
void VaultLock::admit_waiters() {
  bool admitted_any = false;
  while (!queue_.empty()) {
    Waiter* next = queue_.front();
    if (next->mode == Mode::Write) {
      if (writer_ || readers_ > 0) break;
      writer_ = true;
    } else {
      if (writer_) break;
      ++readers_;
    }
    next->admitted = true;
    queue_.pop_front();
    admitted_any = true;
    // After admitting a writer nothing further may enter, so the loop ends here.
    if (next->mode == Mode::Write) break;
  }
  if (admitted_any) admitted_.notify_all();
}

}  // namespace quorl::volume
