// Stopping runs through the host, and the failed heartbeat that marks every running run lost.

#include <gtest/gtest.h>

#include <future>

#include "control/native_heartbeat.h"
#include "control/start_environment.h"
#include "control/stop_run.h"
#include "control_fixture.h"

namespace quorl::control::testing {
namespace {

// Text that a run's `ended` field holds once the host confirms a stop; later tests compare against
// it to tell a confirmed stop from a lost heartbeat.
constexpr const char* kCleaned = "系统控制宿主已确认浏览器与代理清理。";

using ControlStop = ControlTest;

// A confirmed stop ends the run, clearing the running, stopping, admitted and failed flags, and it
// emits no app event.
TEST_F(ControlStop, StopsARunningRunWithoutAnEvent) {
  std::string run_id = start_admitted(kEnvironment);
  // The event count is taken before stopping so the last check can show that the stop added none.
  size_t events = app_->events().size();
  ASSERT_TRUE(stop_environment(*native_, core_, kEnvironment));

  // The request is compared as an exact string, so the key order (environmentID, operation,
  // runID), the absence of spaces and the run id returned by start all matter.
  EXPECT_EQ(requests().back(), R"({"environmentID":")" + std::string(kEnvironment) +
                                   R"(","operation":"stop","runID":")" + run_id + R"("})");
  EnvironmentRun run = run_of(kEnvironment);
  EXPECT_FALSE(run.running() || run.stopping() || run.admitted || run.failed);
  EXPECT_EQ(run.ended, kCleaned);
  EXPECT_EQ(app_->events().size(), events);

  // Stopping it again asks nothing.
  size_t sent = requests().size();
  // The run is no longer running, so stop_run succeeds without sending a second request to the
  // host.
  ASSERT_TRUE(stop_run(*native_, core_, kEnvironment));
  EXPECT_EQ(requests().size(), sent);
}

TEST_F(ControlStop, FindsOnlyTheIdentifierAStartStored) {
  start_admitted(kEnvironment);
  // Both another known environment and an identifier that start never stored get the same "no run
  // record" refusal, and the started run stays running.
  for (const char* id : {kOtherEnvironment, "0F8FAD5B-D9CB-469F-A165-70867728950E"}) {
    auto stopped = stop_environment(*native_, core_, id);
    ASSERT_FALSE(stopped) << id;
    EXPECT_EQ(stopped.error(), "没有此环境的运行记录");
  }
  EXPECT_TRUE(run_of(kEnvironment).running());
}

// A busy reply is not final: the host's reason becomes the error and the run stays running and
// stopping.
TEST_F(ControlStop, ARefusedStopLeavesTheRunStoppingAndIsSentAgain) {
  start_admitted(kEnvironment);
  configure_host(
      {{"faults",
        {{{"operation", "stop"}, {"outcome", "busy"}, {"reasons", {"浏览器仍在保存"}}}}}});
  // Two attempts show that a refusal does not latch, because each retry sends another stop
  // request.
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto stopped = stop_run(*native_, core_, kEnvironment);
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error(), "浏览器仍在保存");
    EnvironmentRun run = run_of(kEnvironment);
    EXPECT_TRUE(run.running());
    EXPECT_TRUE(run.stopping());
    EXPECT_EQ(request_objects().back()["operation"], "stop");
  }
  // A plain host failure (message instead of busy) also surfaces its text as the error.
  configure_host({{"faults", {{{"operation", "stop"}, {"message", "宿主无响应"}}}}});
  auto stopped = stop_run(*native_, core_, kEnvironment);
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error(), "宿主无响应");

  // With no arguments, configure_host clears the faults, so this stop is confirmed and stopping
  // ends.
  configure_host();
  ASSERT_TRUE(stop_run(*native_, core_, kEnvironment));
  EXPECT_FALSE(run_of(kEnvironment).stopping());
}

TEST_F(ControlStop, AConfirmationForAReplacedRunChangesNothing) {
  std::string old_run = start_admitted(kEnvironment);
  std::future<Status> stopped;
  auto gate = make_gate("stop-gate");
  configure_host({{"faults", {{{"operation", "stop"}, {"gate", gate->path().string()}}}}});
  // The stop runs on its own thread because the host blocks on the gate. The lambda captures by
  // reference, so stopped.get() must run before the test returns.
  stopped = std::async(std::launch::async, [&] { return stop_run(*native_, core_, kEnvironment); });
  // Waiting for arrival guarantees the stop request reached the host before the run record is
  // replaced.
  gate->wait_for_arrival();
  add_run(kEnvironment, {.lines = {"新的运行"}, .run_id = "another", .phase = RunPhase::Running});
  gate->release();
  ASSERT_TRUE(stopped.get());
  EnvironmentRun run = run_of(kEnvironment);
  EXPECT_EQ(run.run_id, "another");
  EXPECT_TRUE(run.running());
  // An unset `ended` shows that the late confirmation for old_run was not applied to the replacing
  // run.
  EXPECT_EQ(run.ended, std::nullopt);
  EXPECT_NE(old_run, "another");
}

class ControlHeartbeat : public ControlTest {
 protected:
  // Every heartbeat in these tests goes through the same native handle, core and app, so its
  // events land in app_->events().
  Status heartbeat() { return native_heartbeat(*native_, core_, *app_); }
};

TEST_F(ControlHeartbeat, AnAcceptedHeartbeatChangesNothing) {
  start_admitted(kEnvironment);
  size_t events = app_->events().size();
  ASSERT_TRUE(heartbeat());
  // A heartbeat request carries only the operation key.
  EXPECT_EQ(requests().back(), R"({"operation":"heartbeat"})");
  EXPECT_EQ(app_->events().size(), events);
  EXPECT_TRUE(run_of(kEnvironment).admitted);
}

TEST_F(ControlHeartbeat, AFailedHeartbeatWithoutRunsOnlyFails) {
  // A null reply fails the heartbeat. With no runs stored, there is nothing to mark and no event.
  configure_host({{"faults", {{{"operation", "heartbeat"}, {"reply", "null"}}}}});
  auto beat = heartbeat();
  ASSERT_FALSE(beat);
  EXPECT_EQ(beat.error(), "原生控制没有返回结果");
  EXPECT_TRUE(app_->events().empty());
}

TEST_F(ControlHeartbeat, ALostHeartbeatMarksEveryRunningRun) {
  // Three runs are set up: a running admitted one, a stopping one and one already ended. Only the
  // first two should count as lost.
  add_run(kEnvironment, {.lines = {"a"},
                         .run_id = "r1",
                         .phase = RunPhase::Running,
                         .admitted = true,
                         .stage = RunStage::Admitted});
  add_run(kOtherEnvironment, {.lines = {"b"}, .run_id = "r2", .phase = RunPhase::Stopping});
  add_run(kThirdEnvironment, {.lines = {"c"}, .run_id = "r3", .ended = "早已结束"});
  configure_host({{"faults", {{{"operation", "heartbeat"}, {"message", "宿主已重启"}}}}});
  auto beat = heartbeat();
  ASSERT_FALSE(beat);
  EXPECT_EQ(beat.error(), "宿主已重启");

  auto events = app_->events();
  // One event for each run that was running or stopping.
  ASSERT_EQ(events.size(), 2u);
  for (const auto& event : events) {
    EXPECT_NE(event.payload["id"], kThirdEnvironment);
    EXPECT_EQ(event.payload["session"]["ended"], "宿主已重启");
    EXPECT_EQ(event.payload["session"]["failed"], true);
  }
  for (const char* id : {kEnvironment, kOtherEnvironment}) {
    EnvironmentRun run = run_of(id);
    // Lost runs still read as running and stopping, so a real stop is still needed. failed is set
    // and admitted is cleared.
    EXPECT_TRUE(run.running() && run.stopping() && run.failed && !run.admitted) << id;
    EXPECT_EQ(run.ended, "宿主已重启");
  }
  EXPECT_EQ(run_of(kEnvironment).stage, RunStage::Admitted);
  EXPECT_EQ(run_of(kThirdEnvironment).ended, "早已结束");

  // An expired outcome uses its own fixed text, and that text overwrites the `ended` of a run that
  // was already lost.
  configure_host({{"faults", {{{"operation", "heartbeat"}, {"outcome", "expired"}}}}});
  beat = heartbeat();
  ASSERT_FALSE(beat);
  EXPECT_EQ(beat.error(), "系统控制保活已失效");
  EXPECT_EQ(run_of(kEnvironment).ended, "系统控制保活已失效");
}

// After a lost heartbeat, a normal stop clears running and stopping and replaces `ended` with the
// cleanup text, but failed stays set.
TEST_F(ControlHeartbeat, ARunLostByTheHeartbeatIsStoppedNormally) {
  start_admitted(kEnvironment);
  configure_host({{"faults", {{{"operation", "heartbeat"}, {"message", "宿主已重启"}}}}});
  ASSERT_FALSE(heartbeat());
  configure_host();
  ASSERT_TRUE(stop_run(*native_, core_, kEnvironment));
  EnvironmentRun run = run_of(kEnvironment);
  EXPECT_FALSE(run.running() || run.stopping());
  EXPECT_TRUE(run.failed);
  EXPECT_EQ(run.ended, kCleaned);
}

}  // namespace
}  // namespace quorl::control::testing
