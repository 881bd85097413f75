#pragma once

#include <mutex>

#include "support/poison.h"

namespace quorl::account {

// A value behind an ordinary mutex that remembers for good when a holder left by an exception:
// a half-done change must never be read as if it were whole.
template <class T>
class PoisonSlot {
 public:
  // Runs `use` on the value under the mutex and answers true, or answers false without
  // running it when the slot is poisoned.
  template <class F>
  bool with(F&& use) {
    std::lock_guard held(mutex_);
    // Destroyed before the mutex is let go: a holder that leaves by an exception poisons first.
    Poison::Watch watch(poison_);
    if (poison_.is_set()) return false;
    use(value_);
    return true;
  }

 private:
  std::mutex mutex_;
  T value_{};
  Poison poison_;
};

}  // namespace quorl::account
