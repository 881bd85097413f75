#include "volume/vault_state.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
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

// kBinding sets all sixteen bytes and kOtherBinding only its first, so the two compare unequal,
// which the refresh test needs.
constexpr Uuid kBinding{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
constexpr Uuid kOtherBinding{16};
// The expected error texts as strings, so EXPECT_EQ compares their contents with what message()
// returns.
const std::string kBusy(kVolumeBusy);
const std::string kOpen(kWorkspaceOpen);
const std::string kLocked(kNoWorkspace);

// Flattens success to "ok" and failure to its error text, so one EXPECT_EQ checks both the outcome
// and the exact message.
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
    // Non-blocking, so closed() can poll: read returns 0 only at end of file, once every write end
    // is closed, and fails with EAGAIN while one is still open.
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
    read_end = UniqueFd(fds[0]);
    write_end = fds[1];
  }
  // Wraps the raw write end as the input of a Child with pid -1; from then on it belongs to
  // whoever holds the returned LockProcess.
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
  // Locked because the state may read the time from the watcher thread while the test thread sets
  // it.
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
  // The device is read from the folder at the time of the call, so it matches unless a test
  // changes it or the folder's file system changes underneath.
  VaultRecord record(MonotonicInstant deadline, LockProcess lock_process = {}) const {
    return {.root = root_,
            .token = "token",
            .lock_process = std::move(lock_process),
            .grace_deadline = deadline,
            .device = *device_of(root_),
            .binding_id = kBinding};
  }
  // The refresh test expects a fill here to give a deadline exactly 60 seconds after now(), which
  // fixes kGraceSeconds at 60.
  void fill_for_a_minute() { ASSERT_TRUE(state_.fill(record(plus_seconds(now(), kGraceSeconds)))); }

  test::TemporaryFolder folder_{"quorl-vault"};
  const fs::path root_ = folder_.path();
  FakeClock clock_;
  // Counts on_queued calls; a test waits on it to know that a writer has queued.
  std::counting_semaphore<> queued_{0};
  // The state reads time only through this callback, so tests make a volume expire just by
  // assigning clock_.
  VaultState state_{
      {.clock = [this] { return clock_.load(); }, .on_queued = [this] { queued_.release(); }}};
};

// With nothing filled, try_write still succeeds, but the slot it grants holds no record.
TEST_F(VaultStateTest, LockedWorkspace) {
  EXPECT_EQ(message(state_.active_volume()), kLocked);
  EXPECT_EQ(message(state_.require_no_workspace()), "ok");
  EXPECT_FALSE(state_.snapshot());
  auto close = state_.try_write();
  ASSERT_TRUE(close);
  EXPECT_FALSE(close->value());
}

// first and second stay alive to the end, so each check after them runs with two readers out; any
// live reader makes try_write answer busy.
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

// Usable only while now is strictly before the deadline: 999.999999999 against 1000.0 is usable,
// but 1000.1 against 1000.1 is not. Each case refills, replacing the previous record.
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

// Filled at opened with deadline opened+60. At opened+59 the other binding changes nothing, and
// the same binding moves it to opened+119. Once the record is closing, a refresh at opened+110
// would give opened+170, but the deadline stays at opened+119.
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

  // The write handle is a temporary, so it is released at the end of this statement with closing
  // left set.
  state_.try_write()->value()->closing = true;
  clock_ = plus_seconds(opened, 110);
  state_.refresh_grace_deadline(kBinding);
  EXPECT_EQ(state_.snapshot()->grace_deadline, plus_seconds(opened, 119));
}

// A record left with closing set is refused to readers, yet still counts as an open workspace.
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

// Both a device mismatch and a missing folder lock the volume, so the folder is checked on every
// call rather than trusted from the fill.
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
  // done keeps the destructor from unmounting a second time, and the destructor still unmounts
  // when an assertion leaves the test early.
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
  // The folder now reports the device of the lower file system, which differs from the one
  // recorded.
  EXPECT_EQ(message(state_.active_volume()), kLocked);
}

// A held reader makes the watcher's refresh queue for write access. While it is queued, new
// readers are refused. When the reader goes, the refresh runs and sets the deadline 60 seconds
// after the moved clock.
TEST_F(VaultStateTest, QueuedWriterTurnsNewReadersAwayUntilItIsDone) {
  fill_for_a_minute();
  auto running_command = state_.active_volume();
  ASSERT_TRUE(running_command);

  clock_ = plus_seconds(now(), 30);
  std::thread watcher([&] { state_.refresh_grace_deadline(kBinding); });
  // Bounded so that a state that never queues fails the test instead of hanging it.
  ASSERT_TRUE(queued_.try_acquire_for(std::chrono::seconds(60)));
  EXPECT_EQ(message(state_.active_volume()), kLocked);

  { auto done = std::move(*running_command); }
  watcher.join();
  EXPECT_TRUE(state_.active_volume());
  EXPECT_EQ(state_.snapshot()->grace_deadline, plus_seconds(now(), kGraceSeconds));
}

// If an exception unwinds through a held write handle, the state refuses everything afterwards.
// The refresh call here only has to return.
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

// Filling over an existing record drops the old one, which closes its lock-process input.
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

namespace quorl::volume {
namespace {

// quit counts the one opening under way. Its fill is then refused with kClientQuitting, and the
// record stays with the caller, so the volume is not counted as open.
TEST_F(VaultStateTest, QuitWaitsForTheOpenUnderWayAndRefusesItsFill) {
  auto opening = state_.begin_opening();
  ASSERT_TRUE(opening);
  EXPECT_EQ(state_.quit(), 1u);
  EXPECT_TRUE(state_.quitting());
  EXPECT_FALSE(state_.wait_for_openings(std::chrono::milliseconds(1)));

  // The refused record stays with the open, whose lock protection still guards the volume.
  LockProcessInput input;
  auto refused = record(plus_seconds(now(), 60), input.take());
  EXPECT_EQ(message(state_.fill(std::move(refused))), std::string(kClientQuitting));
  EXPECT_FALSE(input.closed());
  // fill takes an rvalue but leaves a refused record intact, lock-process input included.
  EXPECT_TRUE(refused.lock_process.child.stdin_fd());
  EXPECT_EQ(message(state_.require_no_workspace()), "ok");

  // The opening handle lives in the thread's lambda and is destroyed on that thread, which ends
  // the opening while the test waits on wait_for_openings.
  std::thread open_ends([done = std::move(*opening)] {});
  EXPECT_TRUE(state_.wait_for_openings(std::chrono::minutes(1)));
  open_ends.join();
  EXPECT_EQ(message(state_.begin_opening()), std::string(kClientQuitting));
}

// With no opening under way, a zero wait returns at once and the filled workspace is left open.
TEST_F(VaultStateTest, QuitWithNothingUnderWayLeavesAnOpenWorkspaceToTheClose) {
  fill_for_a_minute();
  EXPECT_EQ(state_.quit(), 0u);
  EXPECT_TRUE(state_.wait_for_openings(std::chrono::milliseconds(0)));
  EXPECT_EQ(message(state_.require_no_workspace()), kOpen);
}

// A lock-protection process stand-in: a real child that waits on its input like the script.
process::Child waiting_child() {
  // "read -r line" keeps the shell waiting until a line or end of file reaches its input. On a
  // failed spawn the failure is recorded and an empty Child is returned.
  auto child = process::spawn({.program = "/bin/sh",
                               .args = {"-c", "read -r line"},
                               .stdin_stream = process::Stream::Pipe,
                               .stdout_stream = process::Stream::Null,
                               .stderr_stream = process::Stream::Null});
  EXPECT_TRUE(child) << child.error();
  return child ? std::move(*child) : process::Child{};
}

// renew_lock_process starts a new process only when the ended one was killed. A process whose
// input was closed first, or whose record is gone, is not replaced. Each case fills afresh.
TEST_F(VaultStateTest, LockProcessThatEndedOnItsOwnIsRenewedButNotOneEndedInOrder) {
  enum class End { Killed, InOrder, Emptied };
  struct Case {
    const char* name;
    End end;
    bool start_fails;
    bool renewed;
  } cases[] = {
      {"killed", End::Killed, false, true},
      {"killed, no new process", End::Killed, true, false},
      {"ended by a close", End::InOrder, false, false},
      {"record gone", End::Emptied, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto filled = record(plus_seconds(now(), 60), LockProcess{.child = waiting_child()});
    const pid_t ended = filled.lock_process.child.pid();
    ASSERT_GT(ended, 0);
    ASSERT_TRUE(state_.fill(std::move(filled)));
    {
      auto close = state_.try_write();
      ASSERT_TRUE(close);
      auto& child = close->value()->lock_process.child;
      // Killed while the record still holds its input open, which is what separates this case from
      // an ordered end.
      if (c.end == End::Killed) ::kill(ended, SIGKILL);
      // A close takes the input before it waits for the process.
      if (c.end == End::InOrder) child.stdin_fd().reset();
      if (c.end == End::Emptied) close->value().reset();
    }
    int starts = 0;
    // The factory receives the held record; starts counts how often it is called.
    auto renewed = state_.renew_lock_process(ended, [&](const VaultRecord& held) {
      ++starts;
      EXPECT_EQ(held.root, root_);
      if (c.start_fails) return Result<LockProcess>(fail("no process"));
      return Result<LockProcess>(LockProcess{.child = waiting_child()});
    });
    // The factory is called only for a process that ended on its own.
    EXPECT_EQ(starts, c.end == End::Killed ? 1 : 0);
    if (c.start_fails) {
      EXPECT_EQ(message(renewed), "no process");
    } else {
      ASSERT_TRUE(renewed) << renewed.error();
      EXPECT_EQ(renewed->has_value(), c.renewed);
    }
    auto close = state_.try_write();
    ASSERT_TRUE(close);
    if (c.end == End::Killed) {
      // The killed process has been reaped; the record holds the new one, or none at all.
      EXPECT_EQ(::waitpid(ended, nullptr, WNOHANG), -1);
      auto& now_held = close->value()->lock_process.child;
      // On renewal, **renewed is the new pid held in the record; otherwise the record holds no
      // process, shown as -1.
      EXPECT_EQ(now_held.pid(), c.renewed ? **renewed : -1);
    }
    // Ends and waits for whichever child the record still holds, so no case leaves a shell running
    // into the next.
    if (close->value()) {
      auto& child = close->value()->lock_process.child;
      child.stdin_fd().reset();
      if (child.pid() > 0) (void)child.wait();
      close->value().reset();
    }
    // Here the record was dropped without waiting on its child, so the test reaps the original
    // shell itself.
    if (c.end == End::Emptied) (void)::waitpid(ended, nullptr, 0);
  }
}

}  // namespace
}  // namespace quorl::volume
