#include "framework/runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <memory>
#include <numeric>
#include <set>
#include <thread>
#include <vector>

namespace quorl::fw {
namespace {

using namespace std::chrono_literals;

// Generous bound that only keeps a broken runtime from hanging the suite.
constexpr auto kGuard = 20s;

TEST(RuntimeTest, BlockedTasksDoNotHoldBackOthers) {
  Runtime runtime;
  constexpr int kTasks = 16;
  // Every task waits for all the others: they can only finish if each has its own thread.
  std::latch all_started(kTasks);
  std::atomic<int> finished = 0;
  std::promise<void> done;
  for (int i = 0; i < kTasks; ++i)
    runtime.spawn([&] {
      all_started.arrive_and_wait();
      if (++finished == kTasks) done.set_value();
    });
  ASSERT_EQ(done.get_future().wait_for(kGuard), std::future_status::ready);
}

TEST(RuntimeTest, TaskQueuedNextToABlockerStartsWhenOneThreadIsIdle) {
  for (int round = 0; round < 20; ++round) {
    Runtime runtime;
    // One thread, idle: a task that finished and went back to waiting for work.
    std::promise<void> warmed;
    runtime.spawn([&] { warmed.set_value(); });
    ASSERT_EQ(warmed.get_future().wait_for(kGuard), std::future_status::ready);
    std::this_thread::sleep_for(5ms);

    // A blocker and a second task queued back to back: the idle thread can take only one.
    std::promise<void> release;
    auto released = release.get_future().share();
    std::promise<void> second_ran;
    runtime.spawn([released] { released.wait(); });
    runtime.spawn([&] { second_ran.set_value(); });
    auto status = second_ran.get_future().wait_for(kGuard);
    release.set_value();
    ASSERT_EQ(status, std::future_status::ready) << "round " << round;
  }
}

TEST(RuntimeTest, RunBlockingAnswersTheJobsValueFromAnotherThread) {
  Runtime runtime;
  auto caller = std::this_thread::get_id();
  auto [value, worker] =
      runtime.run_blocking([] { return std::pair(42, std::this_thread::get_id()); });
  EXPECT_EQ(value, 42);
  EXPECT_NE(worker, caller);
}

TEST(RuntimeTest, SerialJobsRunOneAtATimeInOrderOnOneThread) {
  Runtime runtime;
  constexpr int kJobs = 64;
  std::vector<int> order;
  std::set<std::thread::id> threads;
  std::atomic<int> running = 0;
  bool overlapped = false;
  std::promise<void> done;
  for (int i = 0; i < kJobs; ++i)
    runtime.spawn_serial([&, i] {
      if (++running > 1) overlapped = true;
      order.push_back(i);
      threads.insert(std::this_thread::get_id());
      --running;
      if (i == kJobs - 1) done.set_value();
    });
  ASSERT_EQ(done.get_future().wait_for(kGuard), std::future_status::ready);
  std::vector<int> expected(kJobs);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(order, expected);
  EXPECT_FALSE(overlapped);
  EXPECT_EQ(threads.size(), 1u);
  EXPECT_FALSE(threads.contains(std::this_thread::get_id()));
}

TEST(RuntimeTest, ATimerDueLaterDoesNotHoldBackOneDueSooner) {
  Runtime runtime;
  std::atomic<bool> late_ran = false;
  std::promise<std::thread::id> soon;
  runtime.after(1h, [&] { late_ran = true; });
  runtime.after(10ms, [&] { soon.set_value(std::this_thread::get_id()); });
  auto ran = soon.get_future();
  ASSERT_EQ(ran.wait_for(kGuard), std::future_status::ready);
  EXPECT_NE(ran.get(), std::this_thread::get_id());
  EXPECT_FALSE(late_ran);
}

TEST(RuntimeTest, ShutdownDropsPendingTimersAndRefusesNewWork) {
  std::atomic<int> ran = 0;
  {
    Runtime runtime;
    runtime.after(1h, [&] { ++ran; });
    runtime.shutdown();  // must not wait for the hour
    runtime.spawn([&] { ++ran; });
    runtime.spawn_serial([&] { ++ran; });
    runtime.after(0s, [&] { ++ran; });
  }
  EXPECT_EQ(ran, 0);
}

TEST(RuntimeTest, RunBlockingAfterShutdownStillAnswersTheJobsValue) {
  // A task still running while the runtime shuts down may need a blocking job's answer.
  auto runtime = std::make_shared<Runtime>();
  runtime->shutdown();
  auto answer = std::make_shared<std::promise<int>>();
  auto value = answer->get_future();
  // On a thread of its own, so that a caller left waiting fails the test instead of hanging it.
  std::thread([runtime, answer] {
    answer->set_value(runtime->run_blocking([] { return 7; }));
  }).detach();
  ASSERT_EQ(value.wait_for(kGuard), std::future_status::ready);
  EXPECT_EQ(value.get(), 7);
}

TEST(RuntimeTest, ShutdownWaitsForRunningTasks) {
  std::atomic<bool> finished = false;
  std::promise<void> started;
  Runtime runtime;
  runtime.spawn([&] {
    started.set_value();
    std::this_thread::sleep_for(50ms);
    finished = true;
  });
  ASSERT_EQ(started.get_future().wait_for(kGuard), std::future_status::ready);
  runtime.shutdown();
  EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace quorl::fw
