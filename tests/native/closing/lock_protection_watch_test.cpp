#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "closing_fixture.h"
#include "common/ready_within.h"
#include "memory/memory_stop.h"
#include "support/tool_environment.h"
#include "support/unique_fd.h"
#include "vault/lock_protection_watch.h"
#include "volume/vault_state.h"

namespace quorl::closing_test {
namespace {

using vault_test::runs_of;

// What happens after the open workspace's lock-protection process has been killed.
struct Case {
  const char* name;
  bool restart_fails;
  // A file open on the volume keeps the lock's detach from succeeding until it is closed.
  bool volume_in_use;
};

const Case kCases[] = {
    {"StartedAgain", false, false},
    {"CannotStartAgainSoTheWorkspaceIsLocked", true, false},
    {"CannotStartAgainAndTheVolumeIsInUseSoTheLockIsRetried", true, true},
};

class LockProtectionWatchTest : public ClosingTest, public ::testing::WithParamInterface<Case> {
 protected:
  bool watch_ended() const { return test::ready_within(protection_watch_, 0ms); }

  // The parent of every "detach" run of the disk-image tool, in order.
  std::vector<pid_t> detach_parents() const {
    std::vector<pid_t> parents;
    for (const auto& line : timeline())
      if (line.is_object() && line.contains("argv") && line["argv"].at(0) == "detach")
        parents.push_back(line.value("ppid", 0));
    return parents;
  }

  vault::ProtectionWatchOptions options() const {
    vault::ProtectionWatchOptions options{.retry_period = 20ms};
    if (GetParam().restart_fails)
      options.restart = [](const volume::VaultRecord&) -> Result<volume::LockProcess> {
        return fail("no process to spare");
      };
    return options;
  }
};

TEST_P(LockProtectionWatchTest, KilledProtectionIsReplacedOrTheWorkspaceLocked) {
  const Case& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(open_watched_workspace(options()));
  auto killed = lock_protection_pid();
  ASSERT_TRUE(killed);
  ASSERT_EQ(watched_protection_, *killed) << "the open watches the process it started";
  UniqueFd held;
  if (c.volume_in_use) {
    held.reset(::open((mount_folder_ / "Workspace").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(held);
  }
  ASSERT_EQ(runs_of("detach"), 0u);

  if (!c.restart_fails) {
    // Each new process is watched in turn: killed again, it is replaced again.
    pid_t current = *killed;
    for (int round = 1; round <= 3; ++round) {
      SCOPED_TRACE("kill " + std::to_string(round));
      ASSERT_EQ(::kill(current, SIGKILL), 0);
      std::optional<pid_t> renewed;
      ASSERT_TRUE(eventually([&] {
        renewed = lock_protection_pid();
        return (renewed && *renewed != current) || watch_ended();
      }));
      ASSERT_TRUE(renewed && *renewed != current) << "no new lock-protection process was started";
      current = *renewed;
    }
    // A waiting read: the last renewal has been stored.
    ASSERT_TRUE(volume_state_.snapshot());
    EXPECT_FALSE(process_state(*killed)) << "the killed process was not reaped";
    EXPECT_TRUE(volume_state_.active_volume()) << "the workspace stays open";
    EXPECT_TRUE(app_->window_operations().empty());

    // The client's end, as the new process sees it: its input ends without a line, and it
    // detaches the volume the memory service has left.
    ASSERT_TRUE(memory::stop_memory_service(*memory_));
    {
      auto record = volume_state_.try_write();
      ASSERT_TRUE(record && record->value());
      record->value()->lock_process.child.stdin_fd().reset();
    }
    EXPECT_TRUE(eventually([&] { return !mounted(); })) << "the new process did not detach";
    EXPECT_EQ(detach_parents(), std::vector<pid_t>{current});
    EXPECT_TRUE(test::ready_within(protection_watch_, 20s)) << "the watch outlived its process";
    EXPECT_FALSE(app_->restart_requested());
    return;
  }

  ASSERT_EQ(::kill(*killed, SIGKILL), 0);
  if (c.volume_in_use) {
    // The first lock cannot detach the volume; the watch tries again and does not give up.
    ASSERT_TRUE(eventually([&] { return runs_of("detach") >= 2 || watch_ended(); }));
    ASSERT_FALSE(watch_ended()) << "the lock was not tried again after a failed close";
    EXPECT_FALSE(app_->restart_requested());
    EXPECT_TRUE(mounted());
    held.reset();
  }
  ASSERT_TRUE(test::ready_within(protection_watch_, 20s)) << "the workspace was never locked";
  EXPECT_TRUE(app_->restart_requested()) << "the watch ended without locking the workspace";
  EXPECT_GE(std::ranges::count(app_->window_operations(), std::string("main:hide")), 1)
      << "the window was not hidden first";
  EXPECT_FALSE(volume_state_.snapshot());
  EXPECT_FALSE(mounted());
  EXPECT_FALSE(is_running(memory_service_pids().front()));
  EXPECT_FALSE(process_state(*killed)) << "the killed process was not reaped";
}

INSTANTIATE_TEST_SUITE_P(Ends, LockProtectionWatchTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorl::closing_test
