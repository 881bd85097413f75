#pragma once

#include <atomic>
#include <exception>
#include <utility>

namespace quorl {

// Remembers for good that a holder of some lock left it while an exception unwound: what the
// lock guarded may be half changed, and nobody may trust it again.
class Poison {
 public:
  bool is_set() const { return set_.load(); }
  void set() { set_ = true; }

  // Watches one holding of the lock, from the holder's scope: sets the poison when that scope
  // is left by an exception.
  class Watch {
   public:
    explicit Watch(Poison& poison)
        : poison_(&poison), exceptions_at_entry_(std::uncaught_exceptions()) {}
    Watch(Watch&& other) noexcept
        : poison_(std::exchange(other.poison_, nullptr)),
          exceptions_at_entry_(other.exceptions_at_entry_) {}
    Watch& operator=(Watch&&) = delete;
    ~Watch() { settle(); }

    // Decides now instead of at the end of the watch, for a holder that must poison before it
    // gives the lock back; the watch is over afterwards.
    void settle() {
      if (poison_ && std::uncaught_exceptions() > exceptions_at_entry_) poison_->set();
      poison_ = nullptr;
    }

   private:
    Poison* poison_;
    int exceptions_at_entry_;
  };

 private:
  std::atomic<bool> set_{false};
};

}  // namespace quorl
