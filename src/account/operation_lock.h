#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace quorl::account {

// One permit shared by every account and workspace operation. Takers are served strictly in
// the order they arrived, and a holder may keep it across long waits (network, browser,
// disk-image tool), so waiting blocks the taker's thread.
class OperationLock {
 public:
  class Guard {
   public:
    Guard(Guard&& other) noexcept : lock_(other.lock_) { other.lock_ = nullptr; }
    Guard& operator=(Guard&&) = delete;
    ~Guard() { unlock(); }
    // Gives the permit back before the guard goes; later calls do nothing.
    void unlock();
    bool owns() const { return lock_ != nullptr; }

   private:
    friend class OperationLock;
    explicit Guard(OperationLock* lock) : lock_(lock) {}
    OperationLock* lock_;
  };

  OperationLock() = default;
  OperationLock(const OperationLock&) = delete;
  OperationLock& operator=(const OperationLock&) = delete;

  // Waits for this caller's turn.
  [[nodiscard]] Guard lock();
  // How many callers hold or wait for the permit (tests use it to order threads).
  std::uint64_t takers() const;

 private:
  void release();

  mutable std::mutex mutex_;
  std::condition_variable turn_changed_;
  std::uint64_t next_ticket_ = 0;
  std::uint64_t serving_ = 0;
};

}  // namespace quorl::account
