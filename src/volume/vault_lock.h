#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>

#include "support/poison.h"

namespace quorl::volume {

// A read-write lock that prefers writers and never forgets a writer's abnormal end.
//
// A read that does not wait fails while a writer holds the lock and also while any thread is
// queued for it, so a writer waiting behind running readers is never starved by new ones.
// Waiting readers and writers are served in the order they arrived; readers that arrive
// together behind the same writer are let in together.
class VaultLock {
 public:
  // Called once per thread that has to queue, right after it joined the queue (with the lock's
  // own mutex held: it must not touch the lock). Lets tests order threads without sleeping.
  using QueuedHook = std::function<void()>;

  explicit VaultLock(QueuedHook on_queued = {}) : on_queued_(std::move(on_queued)) {}
  VaultLock(const VaultLock&) = delete;
  VaultLock& operator=(const VaultLock&) = delete;

  bool try_lock_shared();
  void lock_shared();
  void unlock_shared();
  bool try_lock();
  void lock();
  void unlock();

  // Set by a writer that left by an exception; never cleared.
  Poison& poison() { return poison_; }
  bool poisoned() const { return poison_.is_set(); }
  std::size_t queued() const;

 private:
  enum class Mode { Read, Write };
  struct Waiter {
    Mode mode;
    bool admitted = false;
  };
  void wait_in_queue(std::unique_lock<std::mutex>& held, Mode mode);
  void admit_waiters();

  mutable std::mutex mutex_;
  std::condition_variable admitted_;
  std::list<Waiter*> queue_;
  std::size_t readers_ = 0;
  bool writer_ = false;
  Poison poison_;
  QueuedHook on_queued_;
};

}  // namespace quorl::volume
