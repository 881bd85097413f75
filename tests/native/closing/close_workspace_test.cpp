/*
 * Tests vault::close_workspace against a workspace opened the way the client opens it. Each test
 * arranges a condition first: runs started through the host, a descriptor held on the volume, a
 * core program parked at a FIFO, or a host fault. It then closes and reads the order of outside
 * requests from the shared tool log through position(), alongside the volume state, the mount and
 * the lock-protection process. A close that fails after it has begun leaves the record closing but
 * attached. A close refused because a core program runs changes nothing. Each failing case then
 * closes again to show that a later close finishes the job.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <future>

#include "closing_fixture.h"
#include "common/ready_within.h"
#include "control/run_registry.h"
#include "core/core_runner.h"
#include "support/tool_environment.h"
#include "support/unique_fd.h"
#include "vault/close_workspace.h"
#include "vault/vault_leave.h"
#include "volume/vault_state.h"

namespace quorl::closing_test {
namespace {

using vault_test::runs_of;

constexpr std::string_view kBusy = "正在保存资料，请稍后重试";
constexpr std::string_view kVolumeInUse = "工作区仍被占用，请关闭使用此资料的浏览器或文件后重试";

// value() with a default keeps a log line that lacks either key from matching instead of throwing;
// position() only passes objects here.
bool is_stop_of(const json& line, std::string_view environment_id) {
  return line.value("operation", "") == "stop" && line.value("environmentID", "") == environment_id;
}

// Copies the registry entry while the registry lock is held, so the caller can inspect it after
// the lock is dropped; a missing entry is recorded as a test failure.
control::EnvironmentRun run_of(core::Core& core, const std::string& environment_id) {
  auto locked = core.runs->lock();
  auto* run = locked.find(environment_id);
  EXPECT_NE(run, nullptr) << environment_id;
  return run ? *run : control::EnvironmentRun{};
}

// What a close that gave up must leave: the volume kept from use but still attached.
void expect_closing_but_attached(volume::VaultState& state) {
  auto snapshot = state.snapshot();
  ASSERT_TRUE(snapshot);
  EXPECT_TRUE(snapshot->closing);
  auto volume = state.active_volume();
  // A closing record refuses active_volume although the record still exists, and
  // require_no_workspace still blocks a new open, so nothing can reuse a volume that is half torn
  // down.
  ASSERT_FALSE(volume);
  EXPECT_EQ(volume.error(), "请先登录并解锁账号工作区");
  EXPECT_EQ(state.require_no_workspace(), fail("请先锁定当前工作区"));
}

TEST_F(ClosingTest, OrderlyCloseStopsRunsThenTheMemoryServiceThenDetachesAndEndsTheProtection) {
  ASSERT_NO_FATAL_FAILURE(open_workspace());
  ASSERT_NO_FATAL_FAILURE(start_run(kEnvironment));
  auto protection = lock_protection_pid();
  ASSERT_TRUE(protection);
  pid_t memory_service = memory_service_pids().front();

  // The result is an optional inside a Result: a value means a workspace was closed and carries
  // the binding id and token it held; an empty optional, as for `again` below, means nothing was
  // open.
  auto closed = vault::close_workspace(workspace());
  ASSERT_TRUE(closed) << closed.error();
  ASSERT_TRUE(*closed);
  EXPECT_EQ((*closed)->binding_id, binding_id_);
  EXPECT_EQ((*closed)->token, signed_in_token_);

  // Each position is the index of the first matching log line, so comparing positions checks
  // order; a missing line gives -1, which is why stop is first checked against -1.
  long stop = position([](const json& line) { return is_stop_of(line, kEnvironment); });
  long input_ended = position([](const json& line) { return line.contains("inputEnded"); });
  long service_exit = position([](const json& line) { return line.contains("exit"); });
  long detach = position(
      [](const json& line) { return line.contains("argv") && line["argv"].at(0) == "detach"; });
  EXPECT_NE(stop, -1);
  EXPECT_LT(stop, input_ended) << "runs are stopped before the memory service is asked to end";
  EXPECT_LT(service_exit, detach) << "the memory service has ended before the volume goes";
  EXPECT_FALSE(is_running(memory_service));
  EXPECT_FALSE(run_of(*core_, kEnvironment).running());

  EXPECT_FALSE(mounted());
  // Told "closed" and waited for: it ended without a detach of its own.
  EXPECT_FALSE(process_state(*protection)) << "the lock-protection process was not reaped";
  // Exactly one detach, the client's own; the protection, told that the volume is closed, must not
  // run a second.
  EXPECT_EQ(runs_of("detach"), 1u);

  EXPECT_FALSE(volume_state_.snapshot());
  EXPECT_EQ(volume_state_.require_no_workspace(), Status{});
  EXPECT_EQ(token(), signed_in_token_) << "closing leaves the account's token alone";

  // A second close on the emptied state succeeds with nothing and adds no detach.
  auto again = vault::close_workspace(workspace());
  ASSERT_TRUE(again) << again.error();
  EXPECT_FALSE(*again) << "nothing is open any more";
  EXPECT_EQ(runs_of("detach"), 1u);
}

TEST_F(ClosingTest, BusyVolumeStaysClosingUntilALaterCloseDetachesIt) {
  ASSERT_NO_FATAL_FAILURE(open_workspace());
  auto protection = lock_protection_pid();
  ASSERT_TRUE(protection);
  // An open descriptor inside the mount makes the detach fail, which is the in-use case; reset()
  // below releases it.
  UniqueFd held(::open((mount_folder_ / "Workspace").c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(held);

  auto failed = vault::close_workspace(workspace());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), kVolumeInUse);
  expect_closing_but_attached(volume_state_);
  EXPECT_TRUE(mounted());
  EXPECT_TRUE(is_running(*protection)) << "the protection must still guard the volume";
  EXPECT_FALSE(is_running(memory_service_pids().front())) << "stopped before the detach";

  held.reset();
  auto closed = vault::close_workspace(workspace());
  ASSERT_TRUE(closed) << closed.error();
  ASSERT_TRUE(*closed);
  EXPECT_EQ((*closed)->binding_id, binding_id_);
  EXPECT_FALSE(mounted());
  EXPECT_FALSE(process_state(*protection));
  // Two detaches: the failed try and this successful one.
  EXPECT_EQ(runs_of("detach"), 2u) << "the client's two tries, none by the protection";
  EXPECT_FALSE(volume_state_.snapshot());
}

TEST_F(ClosingTest, CoreProgramRunKeepsTheWorkspaceFromBeingLockedAndIsNotDisturbed) {
  ASSERT_NO_FATAL_FAILURE(open_workspace());
  // The recorder that plays the core program waits at this FIFO until the test lets it go.
  fs::path answer = mount_folder_ / "Workspace" / "answer";
  fs::create_directories(answer);
  // The recorder's read-side open of the FIFO blocks until a writer appears, and a non-blocking
  // write-side open fails until a reader exists, so a successful open below shows that the program
  // has reached its hold.
  ASSERT_EQ(::mkfifo((answer / "hold").c_str(), 0600), 0);
  auto run = std::async(std::launch::async, [&] {
    return core::run_core_program(*core_, {"node", "list"}, std::nullopt);
  });
  UniqueFd gate;
  ASSERT_TRUE(eventually([&] {
    gate.reset(::open((answer / "hold").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    return static_cast<bool>(gate);
  })) << "the core program never reached its hold";

  // While the core program runs, close and leave both refuse with kBusy before changing anything,
  // as the checks below show.
  auto closed = vault::close_workspace(workspace());
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error(), kBusy);
  EXPECT_EQ(vault::vault_leave(*app_, workspace(), vault::Unbind::Yes, service_.options()),
            fail(std::string(kBusy)));

  auto snapshot = volume_state_.snapshot();
  ASSERT_TRUE(snapshot);
  EXPECT_FALSE(snapshot->closing) << "a refused close changes nothing";
  EXPECT_TRUE(volume_state_.active_volume()) << "other readers still work in the volume";
  EXPECT_TRUE(mounted());
  EXPECT_TRUE(is_running(memory_service_pids().front()));
  EXPECT_EQ(runs_of("detach"), 0u);
  EXPECT_EQ(token(), signed_in_token_);
  EXPECT_FALSE(app_->restart_requested());
  EXPECT_TRUE(service_requests("DELETE").empty());

  // Closing the writer lets the recorder's read end and the program finish; only after that does a
  // close succeed.
  gate.reset();
  ASSERT_TRUE(test::ready_within(run));
  auto output = run.get();
  EXPECT_TRUE(output) << output.error();
  auto later = vault::close_workspace(workspace());
  ASSERT_TRUE(later) << later.error();
  EXPECT_TRUE(*later);
  EXPECT_FALSE(mounted());
}

TEST_F(ClosingTest, RunThatCannotBeStoppedEndsTheCloseAndTheNextRunIsNotAsked) {
  ASSERT_NO_FATAL_FAILURE(open_workspace());
  ASSERT_NO_FATAL_FAILURE(start_run(kEnvironment));
  ASSERT_NO_FATAL_FAILURE(start_run(kOtherEnvironment));
  // The registry is ordered by identifier: kEnvironment is asked first.
  set_host_faults({{{"operation", "stop"},
                    {"environmentID", kEnvironment},
                    {"outcome", "refused"},
                    {"reasons", {"浏览器仍在退出"}}}});
  pid_t memory_service = memory_service_pids().front();

  // The host refuses the first stop, and the close returns the host's reason as its error and asks
  // no further run to stop.
  auto failed = vault::close_workspace(workspace());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "浏览器仍在退出");
  expect_closing_but_attached(volume_state_);
  // A negative position means that no stop was ever logged for the second environment.
  EXPECT_LT(position([](const json& line) { return is_stop_of(line, kOtherEnvironment); }), 0);
  auto second = run_of(*core_, kOtherEnvironment);
  EXPECT_TRUE(second.running());
  EXPECT_FALSE(second.stopping());
  EXPECT_TRUE(is_running(memory_service));
  EXPECT_TRUE(mounted());

  // Once the host lets the run go, the next close repeats every step.
  set_host_faults(json::array());
  auto closed = vault::close_workspace(workspace());
  ASSERT_TRUE(closed) << closed.error();
  EXPECT_TRUE(*closed);
  EXPECT_FALSE(run_of(*core_, kEnvironment).running());
  EXPECT_FALSE(run_of(*core_, kOtherEnvironment).running());
  EXPECT_FALSE(is_running(memory_service));
  EXPECT_FALSE(mounted());
}

}  // namespace
}  // namespace quorl::closing_test
