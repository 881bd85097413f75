#include "volume/vault_state.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <semaphore>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "common/temporary_folder.h"

namespace quorl::volume {
namespace {

namespace fs = std::filesystem;

constexpr Uuid kBinding{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
constexpr Uuid kOtherBinding{16};
const std::string kBusy(kVolumeBusy);
const std::string kOpen(kWorkspaceOpen);
const std::string kLocked(kNoWorkspace);

std::string message(const Status& status) {
  return status ? "ok" : status.error();
}
template <class T>
std::string message(const Result<T>& result) {
  return result ? "ok" : result.error();
}

// The read end of a pipe whose write end stands in for the lock-protection process's input.
struct LockProcessInput {
  LockProcessInput() {
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
    read_end = UniqueFd(fds[0]);
    write_end = fds[1];
  }
  LockProcess take() { return {.child = process::Child(-1, UniqueFd(write_end), {}, {})}; }
  // True once the write end is closed: the script would now detach the volume.
  bool closed() const {
    char byte;
    return ::read(read_end.get(), &byte, 1) == 0;
  }
  UniqueFd read_end;
  int write_end = -1;
};

// A clock the test sets by hand; read by the state from whichever thread asks.
class FakeClock {
 public:
  MonotonicInstant load() const {
    std::lock_guard held(mutex_);
    return now_;
  }
  FakeClock& operator=(MonotonicInstant now) {
    std::lock_guard held(mutex_);
    now_ = now;
    return *this;
  }

 private:
  mutable std::mutex mutex_;
  MonotonicInstant now_{.seconds = 1000, .nanoseconds = 500};
};

class VaultStateTest : public ::testing::Test {
 protected:
  MonotonicInstant now() const { return clock_.load(); }
  VaultRecord record(MonotonicInstant deadline, LockProcess lock_process = {}) const {
    return {.root = root_,
            .token = "token",
            .lock_process = std::move(lock_process),
            .grace_deadline = deadline,
            .device = *device_of(root_),
            .binding_id = kBinding};
  }
  void fill_for_a_minute() { ASSERT_TRUE(state_.fill(record(plus_seconds(now(), kGraceSeconds)))); }

  test::TemporaryFolder folder_{"quorl-vault"};
  const fs::path root_ = folder_.path();
  FakeClock clock_;
  std::counting_semaphore<> queued_{0};
  VaultState state_{
      {.clock = [this] { return clock_.load(); }, .on_queued = [this] { queued_.release(); }}};
};

TEST_F(VaultStateTest, LockedWorkspace) {
  EXPECT_EQ(message(state_.active_volume()), kLocked);
  EXPECT_EQ(message(state_.require_no_workspace()), "ok");
  EXPECT_FALSE(state_.snapshot());
  auto close = state_.try_write();
  ASSERT_TRUE(close);
  EXPECT_FALSE(close->value());
}

TEST_F(VaultStateTest, OpenWorkspaceServesManyReadersAndKeepsTheCloseOut) {
  fill_for_a_minute();
  auto first = state_.active_volume();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->root(), root_);
  auto second = state_.active_volume();
  EXPECT_TRUE(second);
  EXPECT_EQ(message(state_.try_write()), kBusy);
  EXPECT_EQ(message(state_.require_no_workspace()), kOpen);

  auto snapshot = state_.snapshot();
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->token, "token");
  EXPECT_EQ(snapshot->binding_id, kBinding);
  EXPECT_EQ(snapshot->grace_deadline, plus_seconds(now(), kGraceSeconds));
  EXPECT_FALSE(snapshot->closing);
}

TEST_F(VaultStateTest, GraceDeadlineComparesSecondsThenNanosecondsAndEqualIsExpired) {
  struct Case {
    MonotonicInstant now;
    MonotonicInstant deadline;
    bool usable;
  } cases[] = {
      {{1000, 0}, {1000, 1}, true},
      {{1000, 1}, {1000, 1}, false},
      {{1000, 2}, {1000, 1}, false},
      {{999, 999'999'999}, {1000, 0}, true},
      {{1001, 0}, {1000, 999'999'999}, false},
  };
  for (const auto& c : cases) {
    clock_ = c.now;
    ASSERT_TRUE(state_.fill(record(c.deadline)));
    EXPECT_EQ(state_.active_volume().has_value(), c.usable)
        << c.now.seconds << "." << c.now.nanoseconds;
  }
  // Expired, but still open: it has to be locked before anything that needs no workspace.
  EXPECT_EQ(message(state_.require_no_workspace()), kOpen);
}

TEST_F(VaultStateTest, RefreshMovesTheDeadlineOnlyForTheSameOpenBinding) {
  fill_for_a_minute();
  auto opened = now();
  clock_ = plus_seconds(opened, 59);
  state_.refresh_grace_deadline(kOtherBinding);
  EXPECT_EQ(state_.snapshot()->grace_deadline, plus_seconds(opened, 60));
  state_.refresh_grace_deadline(kBinding);
  EXPECT_EQ(state_.snapshot()->grace_deadline, plus_seconds(opened, 119));

  clock_ = plus_seconds(opened, 100);
  EXPECT_TRUE(state_.active_volume());

  state_.try_write()->value()->closing = true;
  clock_ = plus_seconds(opened, 110);
  state_.refresh_grace_deadline(kBinding);
  EXPECT_EQ(state_.snapshot()->grace_deadline, plus_seconds(opened, 119));
}

TEST_F(VaultStateTest, AFailedCloseLeavesTheVolumeOutOfUse) {
  fill_for_a_minute();
  {
    auto close = state_.try_write();
    ASSERT_TRUE(close);
    close->value()->closing = true;
    // ... the detach fails: the close ends with the record still there.
  }
  EXPECT_EQ(message(state_.active_volume()), kLocked);
  EXPECT_EQ(message(state_.require_no_workspace()), kOpen);
  EXPECT_TRUE(state_.snapshot()->closing);
}

TEST_F(VaultStateTest, VolumeNoLongerOnItsFileSystemIsRefused) {
  auto wrong_device = record(plus_seconds(now(), 60));
  wrong_device.device += 1;
  ASSERT_TRUE(state_.fill(std::move(wrong_device)));
  EXPECT_EQ(message(state_.active_volume()), kLocked);

  fill_for_a_minute();
  EXPECT_TRUE(state_.active_volume());
  fs::remove(root_);
  EXPECT_EQ(message(state_.active_volume()), kLocked);
}

TEST_F(VaultStateTest, VolumeDetachedBehindTheClientsBackIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a file system needs root";
  if (::mount("quorl-test", root_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") != 0)
    GTEST_SKIP() << "cannot mount tmpfs here";
  struct Unmount {
    fs::path at;
    bool done = false;
    void now() { done = done || ::umount2(at.c_str(), 0) == 0; }
    ~Unmount() { now(); }
  } unmount{root_};

  fill_for_a_minute();  // the device of the mounted file system
  EXPECT_TRUE(state_.active_volume());
  unmount.now();
  ASSERT_TRUE(unmount.done);
  // The mount folder is still there, now on the file system beneath.
  ASSERT_TRUE(fs::is_directory(root_));
  EXPECT_EQ(message(state_.active_volume()), kLocked);
}

TEST_F(VaultStateTest, QueuedWriterTurnsNewReadersAwayUntilItIsDone) {
  fill_for_a_minute();
  auto running_command = state_.active_volume();
  ASSERT_TRUE(running_command);

  clock_ = plus_seconds(now(), 30);
  std::thread watcher([&] { state_.refresh_grace_deadline(kBinding); });
  ASSERT_TRUE(queued_.try_acquire_for(std::chrono::seconds(60)));
  EXPECT_EQ(message(state_.active_volume()), kLocked);

  { auto done = std::move(*running_command); }
  watcher.join();
  EXPECT_TRUE(state_.active_volume());
  EXPECT_EQ(state_.snapshot()->grace_deadline, plus_seconds(now(), kGraceSeconds));
}

TEST_F(VaultStateTest, WriterLeftByAnExceptionPoisonsForGood) {
  fill_for_a_minute();
  try {
    auto close = state_.try_write();
    ASSERT_TRUE(close);
    close->value()->closing = true;
    throw std::runtime_error("failed half way");
  } catch (const std::runtime_error&) {
  }

  EXPECT_EQ(message(state_.active_volume()), kLocked);
  EXPECT_EQ(message(state_.require_no_workspace()), kLocked);
  EXPECT_EQ(message(state_.try_write()), kBusy);
  EXPECT_FALSE(state_.snapshot());
  state_.refresh_grace_deadline(kBinding);

  // A new record is refused and dropped, which hands the volume to the lock-protection process.
  LockProcessInput input;
  EXPECT_EQ(message(state_.fill(record(plus_seconds(now(), 60), input.take()))), kLocked);
  EXPECT_TRUE(input.closed());
}

TEST_F(VaultStateTest, FillingReplacesAndDropsTheOldRecord) {
  LockProcessInput old_input;
  ASSERT_TRUE(state_.fill(record(plus_seconds(now(), 60), old_input.take())));
  EXPECT_FALSE(old_input.closed());

  ASSERT_TRUE(state_.fill(record(plus_seconds(now(), 90))));
  EXPECT_TRUE(old_input.closed());
  EXPECT_EQ(state_.snapshot()->grace_deadline, plus_seconds(now(), 90));
}

}  // namespace
}  // namespace quorl::volume
