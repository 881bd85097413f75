#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "common/eventually.h"
#include "common/read_line.h"
#include "support/process.h"
#include "support/workspace_fixture.h"
#include "vault/build_paths.h"
#include "vault/disk_image_tool.h"
#include "vault/lock_protection.h"

namespace quorl::vault {
namespace {

namespace fs = std::filesystem;
using vault_test::runs_of;
using vault_test::WorkspaceTest;
using volume::LockProcess;

// Bounded wait for something the script does in its own time; generous, since it only
// matters when the test is about to fail anyway.
int exit_code(const Result<int>& status) {
  return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

TEST(LockProtectionScript, IsTheFiveLinesWithThisPlatformsTools) {
  std::string script(kLockProtectionScript);
  EXPECT_TRUE(script.starts_with("\n        if IFS= read -r finished; then exit 0; fi\n"));
  EXPECT_NE(script.find(R"x(while [ "$(/usr/bin/stat -c %d "$1" 2>/dev/null)" = "$2" ]; do)x"),
            std::string::npos);
  EXPECT_NE(script.find("          " + std::string(kDiskImageTool) +
                        " detach -quiet \"$1\" && exit 0\n          /bin/sleep 1\n"),
            std::string::npos);
  EXPECT_TRUE(script.ends_with("\n        done"));
}

class LockProtectionTest : public WorkspaceTest {
 protected:
  void SetUp() override {
    auto attached = attach();
    ASSERT_TRUE(attached) << attached.error();
    volume_ = *attached;
    auto started = start_lock_protection(volume_.mount_folder, volume_.device);
    ASSERT_TRUE(started) << started.error();
    lock_ = std::move(*started);
    vault_test::clear_tool_log();
  }
  void TearDown() override {
    lock_.child.stdin_fd().reset();
    if (lock_.child.pid() > 0) (void)lock_.child.wait();
  }

  AttachedVolume volume_;
  LockProcess lock_;
};

TEST_F(LockProtectionTest, OrderlyCloseLineEndsItWithoutTouchingTheVolume) {
  end_lock_protection(lock_);
  EXPECT_EQ(exit_code(lock_.child.wait()), -1) << "already waited for";
  EXPECT_TRUE(vault_test::is_mounted_at(volume_.mount_folder));
  EXPECT_EQ(runs_of("detach"), 0u);
  ASSERT_TRUE(detach_volume(volume_.mount_folder));
}

TEST_F(LockProtectionTest, InputEndingWithoutALineDetachesTheVolume) {
  ASSERT_TRUE(process::write_all(lock_.child.stdin_fd().get(), "closed"));
  lock_.child.stdin_fd().reset();
  EXPECT_EQ(exit_code(lock_.child.wait()), 0);
  EXPECT_FALSE(vault_test::is_mounted_at(volume_.mount_folder));
  EXPECT_EQ(runs_of("detach"), 1u);
}

TEST_F(LockProtectionTest, BusyVolumeIsRetriedUntilItCanBeDetached) {
  int held = ::open((volume_.mount_folder / "Workspace").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  lock_.child.stdin_fd().reset();
  EXPECT_TRUE(test::eventually([] { return runs_of("detach") >= 2; }, std::chrono::seconds(30)));
  EXPECT_TRUE(vault_test::is_mounted_at(volume_.mount_folder));
  ::close(held);
  EXPECT_EQ(exit_code(lock_.child.wait()), 0);
  EXPECT_FALSE(vault_test::is_mounted_at(volume_.mount_folder));
}

TEST_F(LockProtectionTest, VolumeDetachedElsewhereEndsItWithoutATry) {
  ASSERT_TRUE(detach_volume(volume_.mount_folder));
  vault_test::clear_tool_log();
  lock_.child.stdin_fd().reset();
  EXPECT_EQ(exit_code(lock_.child.wait()), 0);
  EXPECT_EQ(runs_of("detach"), 0u);
}

// How the client with an open workspace ends without closing it.
struct ClientEnd {
  std::string name;
  int signal;
  bool whole_group;  // the signal goes to the client's process group, not to the client alone
};

TEST_F(WorkspaceTest, ClientEndedWhileOpenLeavesTheScriptToDetach) {
  const ClientEnd ends[] = {
      {"the client killed", SIGKILL, false},
      // A closed terminal or a session manager hangs up the client's whole process group; the
      // script, in a session of its own, outlives it.
      {"a hang-up to the client's process group", SIGHUP, true},
  };
  for (const auto& end : ends) {
    SCOPED_TRACE(end.name);
    auto child = process::spawn(
        {.program = QUORL_OPEN_THEN_WAIT,
         .args = {app_data().string(), home().string(), std::string(vault_test::kPassword)},
         .stderr_stream = process::Stream::Null,
         // A group of its own, as a client started from a terminal has.
         .session = process::Session::Own});
    ASSERT_TRUE(child) << child.error();
    const pid_t target = end.whole_group ? -child->pid() : child->pid();
    // Whatever happens below, the child does not outlive the test.
    std::unique_ptr<process::Child, void (*)(process::Child*)> reaper(&*child, [](auto* running) {
      if (::kill(running->pid(), SIGKILL) == 0) (void)running->wait();
    });
    auto mount_folder = paths().mount_folder(name_of("user-1"));
    ASSERT_EQ(test::read_line(child->stdout_fd().get()), "open " + mount_folder.string());
    ASSERT_TRUE(vault_test::is_mounted_at(mount_folder));

    ASSERT_EQ(::kill(target, end.signal), 0);
    // Bounded: a client that the stop does not reach (its stops left blocked or ignored by a
    // faulty start) fails here by name instead of holding the run until the runner's timeout.
    std::optional<int> status;
    auto ended = [&] {
      auto waited = child->try_wait();
      if (waited && *waited) status = **waited;
      return status.has_value();
    };
    ASSERT_TRUE(test::eventually(ended, std::chrono::seconds(30))) << "the client did not end";
    reaper.release();
    ASSERT_TRUE(WIFSIGNALED(*status));
    EXPECT_TRUE(test::eventually([&] { return !vault_test::is_mounted_at(mount_folder); },
                                 std::chrono::seconds(30)));
  }
}

}  // namespace
}  // namespace quorl::vault
