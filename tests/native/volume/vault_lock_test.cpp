/*
 * Tests VaultLock as a reader-writer lock: readers share it, a writer excludes everyone, a waiting
 * writer blocks new readers and goes before them, and readers that queued before a writer are let
 * in together ahead of it. The callback passed to VaultLock releases a semaphore, which each test
 * waits on to know that a thread has started waiting, with a 60-second bound so a hang fails
 * instead of blocking.
 */
#include <latch>
#include <mutex>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "volume/vault_state.h"

namespace quorl::volume {
namespace {

// The order in which threads got the lock.
class Order {
 public:
  // Several threads add at once, so the mutex guards the list.
  void add(std::string who) {
    std::lock_guard held(mutex_);
    order_.push_back(std::move(who));
  }
  std::vector<std::string> get() {
    std::lock_guard held(mutex_);
    return order_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> order_;
};

TEST(VaultLock, ReadersShareAndWritersExclude) {
  VaultLock lock;
  ASSERT_TRUE(lock.try_lock_shared());
  ASSERT_TRUE(lock.try_lock_shared());
  EXPECT_FALSE(lock.try_lock());
  lock.unlock_shared();
  // Still refused while one reader remains.
  EXPECT_FALSE(lock.try_lock());
  lock.unlock_shared();

  ASSERT_TRUE(lock.try_lock());
  EXPECT_FALSE(lock.try_lock_shared());
  EXPECT_FALSE(lock.try_lock());
  lock.unlock();
  EXPECT_TRUE(lock.try_lock_shared());
  lock.unlock_shared();
}

TEST(VaultLock, WaitingWriterTurnsAwayNewReadersAndGoesFirst) {
  std::counting_semaphore<> queued(0);
  VaultLock lock([&] { queued.release(); });
  Order order;

  ASSERT_TRUE(lock.try_lock_shared());
  std::thread writer([&] {
    lock.lock();
    order.add("writer");
    lock.unlock();
  });
  ASSERT_TRUE(queued.try_acquire_for(std::chrono::seconds(60)));
  // The writer only waits for the reader that holds the lock, yet nobody new gets in.
  EXPECT_FALSE(lock.try_lock_shared());
  EXPECT_FALSE(lock.try_lock());

  std::thread reader([&] {
    lock.lock_shared();
    order.add("reader");
    lock.unlock_shared();
  });
  ASSERT_TRUE(queued.try_acquire_for(std::chrono::seconds(60)));
  // Both the writer and the blocked reader are counted as waiting.
  EXPECT_EQ(lock.queued(), 2u);

  lock.unlock_shared();
  writer.join();
  reader.join();
  // Releasing the last reader lets the writer go first, then the reader that queued behind it.
  EXPECT_EQ(order.get(), (std::vector<std::string>{"writer", "reader"}));
  EXPECT_TRUE(lock.try_lock());
  lock.unlock();
}

TEST(VaultLock, ReadersQueuedTogetherEnterTogetherBeforeALaterWriter) {
  std::counting_semaphore<> queued(0);
  VaultLock lock([&] { queued.release(); });
  Order order;
  // Each reader waits at the latch while holding the lock, so both must hold it at the same time
  // for either to go on.
  std::latch both_reading(2);

  ASSERT_TRUE(lock.try_lock());
  auto read = [&](std::string name) {
    lock.lock_shared();
    order.add(name);
    // Both readers hold the lock at once, or this never returns.
    both_reading.arrive_and_wait();
    lock.unlock_shared();
  };
  std::thread first(read, "first reader");
  ASSERT_TRUE(queued.try_acquire_for(std::chrono::seconds(60)));
  std::thread second(read, "second reader");
  ASSERT_TRUE(queued.try_acquire_for(std::chrono::seconds(60)));
  std::thread writer([&] {
    lock.lock();
    order.add("writer");
    lock.unlock();
  });
  ASSERT_TRUE(queued.try_acquire_for(std::chrono::seconds(60)));

  lock.unlock();
  first.join();
  second.join();
  writer.join();
  auto got = order.get();
  ASSERT_EQ(got.size(), 3u);
  // Only the writer's place is checked, since the two readers may record themselves in either
  // order.
  EXPECT_EQ(got[2], "writer");
}

}  // namespace
}  // namespace quorl::volume
