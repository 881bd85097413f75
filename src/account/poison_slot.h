#pragma once

#include <exception>
#include <mutex>
#include <optional>

namespace quorl::account {

// A value behind an ordinary mutex that remembers for good when a holder left by an exception:
// a half-done change must never be read as if it were whole.
template <class T>
class PoisonSlot {
 public:
  class Access {
   public:
    Access(Access&&) = delete;
    ~Access() {
      if (std::uncaught_exceptions() > exceptions_at_entry_) slot_.poisoned_ = true;
    }
    T& operator*() { return slot_.value_; }
    T* operator->() { return &slot_.value_; }

   private:
    friend class PoisonSlot;
    explicit Access(PoisonSlot& slot)
        : slot_(slot), held_(slot.mutex_), exceptions_at_entry_(std::uncaught_exceptions()) {}
    PoisonSlot& slot_;
    std::lock_guard<std::mutex> held_;
    int exceptions_at_entry_;
  };

  // Runs `use` on the value under the mutex and answers true, or answers false without
  // running it when the slot is poisoned.
  template <class F>
  bool with(F&& use) {
    Access access(*this);
    if (poisoned_) return false;
    use(*access);
    return true;
  }

 private:
  std::mutex mutex_;
  T value_{};
  bool poisoned_ = false;
};

}  // namespace quorl::account
