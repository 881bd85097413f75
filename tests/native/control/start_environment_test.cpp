// Starting a protected run: the checks before the host is asked, the exchange with the host, the
// run record and the "session" events, and the races with stops and other starts.

#include <gtest/gtest.h>

#include <future>

#include "common/ready_within.h"
#include "control/start_environment.h"
#include "control/stop_run.h"
#include "control_fixture.h"
#include "volume/vault_state.h"

namespace quorl::control::testing {
namespace {

// The first session line, which a start records before asking the host.
constexpr const char* kStartLine = "正在由 Mac 系统控制宿主核验并启动……";
// The line added once the host confirms the start.
constexpr const char* kAdmittedLine = "系统控制宿主已确认此运行代次启动。";
// The digest the host is made to report, which the start request must pass back unchanged.
constexpr const char* kDigest = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

class ControlStart : public ControlTest {
 protected:
  // Defaults to an empty client and no open target, the only form RefusesBeforeAskingTheHost lets
  // through.
  Status start(const std::string& id, std::string_view client = "",
               std::optional<std::string> open = std::nullopt) {
    return start_environment(*native_, core_, *app_, id, client, open);
  }
  // Each app event must be a "session" event sent to no particular window ("" window); the
  // payloads are returned in order.
  std::vector<json> session_payloads() const {
    std::vector<json> payloads;
    for (const auto& event : app_->events()) {
      EXPECT_EQ(event.name, "session");
      EXPECT_EQ(event.window, "");
      payloads.push_back(event.payload);
    }
    return payloads;
  }
};

TEST_F(ControlStart, AdmitsARunAfterStatusReserveAndStart) {
  // The host reports kDigest, so the digest in the start request can only have come from the
  // status reply.
  configure_host({{"configurationSHA256", kDigest}});
  ASSERT_TRUE(start(kEnvironment));

  EnvironmentRun run = run_of(kEnvironment);
  auto sent = requests();
  // Exactly three requests, in order and as compact text with sorted keys: status, reserve and
  // start.
  ASSERT_EQ(sent.size(), 3u);
  const std::string id = kEnvironment;
  EXPECT_EQ(sent[0], R"({"environmentID":")" + id + R"(","operation":"status"})");
  EXPECT_EQ(sent[1], R"({"environmentID":")" + id + R"(","operation":"reserve"})");
  // The start carries the runID of the recorded run, which came from the reservation.
  EXPECT_EQ(sent[2], R"({"configurationSHA256":")" + std::string(kDigest) +
                         R"(","environmentID":")" + id + R"(","operation":"start","runID":")" +
                         run.run_id + R"("})");

  auto events = session_payloads();
  ASSERT_EQ(events.size(), 2u);
  // The first event is compared as dumped text to fix its key order, and its stage of 1 shows it
  // was sent before the host was asked.
  EXPECT_EQ(
      events[0].dump(),
      R"({"id":")" + id +
          R"(","session":{"admitted":false,"app":null,"ended":null,"failed":false,"lines":[")" +
          kStartLine + R"("],"running":true,"stage":1,"stopping":false}})");
  // The second event shows stage 5, admitted, and the confirmation line added after the first.
  EXPECT_EQ(events[1]["session"],
            json::parse(R"({"admitted":true,"app":null,"ended":null,"failed":false,"lines":[")" +
                        std::string(kStartLine) + R"(",")" + kAdmittedLine +
                        R"("],"running":true,"stage":5,"stopping":false})"));
  EXPECT_TRUE(run.running() && run.admitted && !run.stopping() && !run.failed);
  expect_every_reply_freed_once();
}

TEST_F(ControlStart, RefusesBeforeAskingTheHost) {
  struct Case {
    const char* id;
    std::string client;
    std::optional<std::string> open;
    bool workspace;
    std::string message;
  };
  const std::string not_offered =
      "此 Mac 系统入口当前只支持环境浏览器；应用联动与网页转交仍待接入。";
  // A client or an open target, even an empty one, is refused before the id is checked.
  // "not-a-uuid" with a client still gets not_offered, while the same id without one gets the
  // invalid-id error ahead of the lock check.
  const Case cases[] = {
      {kEnvironment, "codex", std::nullopt, true, not_offered},
      {"not-a-uuid", "claude", std::nullopt, true, not_offered},
      {kEnvironment, "", "", true, not_offered},
      {kEnvironment, "", "https://example.test/", true, not_offered},
      {"not-a-uuid", "", std::nullopt, false, "环境编号无效"},
      {kEnvironment, "", std::nullopt, false, "请先登录并解锁账号工作区"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id + (" " + c.client));
    // Locks only for the cases that need it and unlocks afterwards, so later cases start unlocked.
    if (!c.workspace) lock_workspace();
    auto started = start(c.id, c.client, c.open);
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), c.message);
    if (!c.workspace) unlock_workspace();
  }
  // None of the refusals sent a request, raised an event or created a run record.
  EXPECT_TRUE(requests().empty());
  EXPECT_TRUE(app_->events().empty());
  EXPECT_TRUE(core_.runs->lock().runs().empty());
}

TEST_F(ControlStart, RefusesWhatTheHostsStatusRulesOut) {
  struct Case {
    const char* name;
    json host;
    std::string message;
  };
  // Each case fails on the status reply alone: not ready, reasons joined by newlines, another
  // workspace, a null digest, an expired outcome, a missing observation, or a host error.
  const Case cases[] = {
      {"not ready, no reasons", {{"phase", "pending"}}, "系统级网络保护尚未就绪。"},
      {"not ready",
       {{"phase", "pending"}, {"reasons", {"等待批准网络扩展", "请打开系统设置"}}},
       "等待批准网络扩展\n请打开系统设置"},
      {"another workspace",
       {{"workspacePath", "/elsewhere/Workspace"}},
       "系统宿主绑定的工作区与当前界面不同，请安装绑定同一工作区的完整客户端。"},
      {"no digest",
       {{"faults",
         {{{"operation", "status"}, {"observation", {{"configurationSHA256", nullptr}}}}}}},
       "未取得当前环境配置摘要"},
      {"session lost",
       {{"faults", {{{"operation", "status"}, {"outcome", "expired"}}}}},
       "系统控制会话已失效，请重新检查保护状态。"},
      {"no observation",
       {{"faults",
         {{{"operation", "status"},
           {"text", R"({"ok":true,"response":{"schema":1,"outcome":"observed"}})"}}}}},
       "系统控制没有返回准备状态"},
      {"host down",
       {{"faults", {{{"operation", "status"}, {"message", "宿主未运行"}}}}},
       "宿主未运行"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // log_file_ is removed before each case, and each case is expected to have sent exactly one
    // request.
    fs::remove(log_file_);
    configure_host(c.host);
    auto started = start(kEnvironment);
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), c.message);
    // Only the status request was sent; no reservation was made for any case.
    EXPECT_EQ(requests().size(), 1u);
  }
  EXPECT_TRUE(app_->events().empty());
  EXPECT_TRUE(core_.runs->lock().runs().empty());
}

TEST_F(ControlStart, KeysTheRunByTheHyphenatedLowerCaseIdentifier) {
  // A braced upper-case form and a urn:uuid form must both be turned into kEnvironment, the
  // lower-case hyphenated form.
  for (const char* form : {"{0F8FAD5B-D9CB-469F-A165-70867728950E}",
                           "URN:UUID:0f8fad5b-d9cb-469f-a165-70867728950e"}) {
    ASSERT_TRUE(start(form));
    // Each start is stopped so that the next form can start the same environment.
    ASSERT_TRUE(stop_run(*native_, core_, kEnvironment));
  }
  for (const auto& request : request_objects()) EXPECT_EQ(request["environmentID"], kEnvironment);
  for (const auto& event : app_->events()) EXPECT_EQ(event.payload["id"], kEnvironment);
  // Both starts share one run record, because they reduce to the same key.
  EXPECT_EQ(core_.runs->lock().runs().size(), 1u);
}

TEST_F(ControlStart, AnUnsoundReservationIsNeitherRecordedNorReleased) {
  const std::string nil = "00000000-0000-0000-0000-000000000000";
  // A reservation whose runID is the nil UUID counts as invalid.
  configure_host({{"faults", {{{"operation", "reserve"}, {"observation", {{"runID", nil}}}}}}});
  auto started = start(kEnvironment);
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), "系统宿主未返回有效运行预留");
  // A reservation observation holding only a phase is refused as not matching this environment.
  configure_host(
      {{"faults", {{{"operation", "reserve"}, {"observation", {{"phase", "starting"}}}}}}});
  started = start(kEnvironment);
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), "系统宿主返回的运行预留与当前环境不匹配");

  // A reservation judged unsound is not released, so no stop is sent.
  for (const auto& request : request_objects()) EXPECT_NE(request["operation"], "stop");
  EXPECT_TRUE(app_->events().empty());
  EXPECT_TRUE(core_.runs->lock().runs().empty());
}

// A refused start stays at stage Starting, is marked failed with the host's reason as its end, and
// has its reservation stopped.
TEST_F(ControlStart, ARefusedStartIsCleanedUpAndReported) {
  configure_host(
      {{"faults",
        {{{"operation", "start"}, {"outcome", "refused"}, {"reasons", {"代理节点不可用"}}}}}});
  auto started = start(kEnvironment);
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), "代理节点不可用");

  EnvironmentRun run = run_of(kEnvironment);
  EXPECT_FALSE(run.running());
  EXPECT_FALSE(run.stopping());
  EXPECT_FALSE(run.admitted);
  EXPECT_TRUE(run.failed);
  EXPECT_EQ(run.ended, "代理节点不可用");
  EXPECT_EQ(run.stage, RunStage::Starting);
  EXPECT_EQ(request_objects().back()["operation"], "stop");
  // The cleanup stop names the run id that was recorded from the reservation.
  EXPECT_EQ(request_objects().back()["runID"], run.run_id);
  auto events = session_payloads();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1]["session"]["ended"], "代理节点不可用");
}

// When both the start and its cleanup stop fail, the run stays running and stopping, and is marked
// failed.
TEST_F(ControlStart, AStartWhoseCleanUpFailsKeepsTheRunStopping) {
  configure_host({{"faults",
                   {{{"operation", "start"}, {"message", "宿主连接中断"}},
                    {{"operation", "stop"}, {"message", "宿主无法清理"}}}}});
  auto started = start(kEnvironment);
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), "宿主连接中断");
  EnvironmentRun run = run_of(kEnvironment);
  EXPECT_TRUE(run.running());
  EXPECT_TRUE(run.stopping());
  EXPECT_TRUE(run.failed);
  EXPECT_EQ(run.ended, "宿主连接中断");

  // The environment stays blocked until the run is stopped.
  configure_host();
  auto again = start(kEnvironment);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "这个环境正在运行或清理");
}

// The gate holds the host inside start while stop_run runs; the start then reports success, and
// the run ends as a cancelled start that the host cleaned up.
TEST_F(ControlStart, AStopWhileTheHostStartsCancelsTheStart) {
  std::future<Status> started;
  auto gate = make_gate("start-gate");
  configure_host({{"faults", {{{"operation", "start"}, {"gate", gate->path().string()}}}}});
  started = std::async(std::launch::async, [&] { return start(kEnvironment); });
  gate->wait_for_arrival();

  // The stop is made while the start is still held inside the host's start operation.
  ASSERT_TRUE(stop_run(*native_, core_, kEnvironment));
  gate->release();
  // Waits on the start for a bounded time, so a hang fails the test instead of blocking it.
  ASSERT_TRUE(test::ready_within(started));
  auto result = started.get();
  ASSERT_TRUE(result) << result.error();

  EnvironmentRun run = run_of(kEnvironment);
  EXPECT_FALSE(run.running());
  EXPECT_FALSE(run.stopping());
  EXPECT_FALSE(run.failed);
  EXPECT_EQ(run.ended, "启动已取消，系统控制宿主已确认清理。");
  std::vector<std::string> operations;
  for (const auto& request : request_objects()) operations.push_back(request["operation"]);
  // Both stops come after the start: one from stop_run and one from the start's own cleanup once
  // the host returns.
  EXPECT_EQ(operations, (std::vector<std::string>{"status", "reserve", "start", "stop", "stop"}));
  auto events = session_payloads();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1]["session"]["ended"], "启动已取消，系统控制宿主已确认清理。");
}

// The first start is held in its reservation while a second one completes. The first then finds
// the environment taken, fails, and stops its own reservation.
TEST_F(ControlStart, OfTwoOverlappingStartsTheSecondToRecordGivesBackItsReservation) {
  std::future<Status> first;
  auto gate = make_gate("reserve-gate");
  configure_host({{"faults", {{{"operation", "reserve"}, {"gate", gate->path().string()}}}}});
  first = std::async(std::launch::async, [&] { return start(kEnvironment); });
  gate->wait_for_arrival();

  // The first start has passed its check and waits for its reservation; another one overtakes.
  configure_host();
  ASSERT_TRUE(start(kEnvironment));
  const std::string winner = run_of(kEnvironment).run_id;
  gate->release();
  ASSERT_TRUE(test::ready_within(first));
  auto lost = first.get();
  ASSERT_FALSE(lost);
  EXPECT_EQ(lost.error(), "这个环境正在运行或清理");

  auto sent = request_objects();
  // Six requests: the first start's status and reserve, the second start's three, and the first
  // start's stop.
  ASSERT_EQ(sent.size(), 6u);
  EXPECT_EQ(sent.back()["operation"], "stop");
  // The stop releases the losing reservation, not the winner's run.
  EXPECT_NE(sent.back()["runID"], winner);
  EnvironmentRun run = run_of(kEnvironment);
  EXPECT_EQ(run.run_id, winner);
  EXPECT_TRUE(run.admitted);
  // Only the winning start raised its two session events.
  EXPECT_EQ(app_->events().size(), 2u);
}

TEST_F(ControlStart, ARunningEnvironmentIsNotReservedAgain) {
  ASSERT_TRUE(start(kEnvironment));
  // A start of a running environment is refused after the status check, so no second reservation
  // is made.
  auto again = start(kEnvironment);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "这个环境正在运行或清理");
  EXPECT_EQ(request_objects().back()["operation"], "status");
  EXPECT_EQ(app_->events().size(), 2u);
}

TEST_F(ControlStart, StartingAgainAfterAStopReplacesTheRecord) {
  // A refused first start leaves a failed record; after the host is reset, a new start must
  // replace it.
  configure_host(
      {{"faults",
        {{{"operation", "start"}, {"outcome", "refused"}, {"reasons", {"第一次失败"}}}}}});
  ASSERT_FALSE(start(kEnvironment));
  configure_host();
  ASSERT_TRUE(start(kEnvironment));
  EnvironmentRun run = run_of(kEnvironment);
  EXPECT_EQ(run.ended, std::nullopt);
  // The new record has only the two lines of the new start, and no end text.
  EXPECT_EQ(run.lines, (std::vector<std::string>{kStartLine, kAdmittedLine}));
  EXPECT_EQ(app_->events().back().payload["session"]["ended"], nullptr);
}

// While a start waits on the host's status reply, the workspace's volume state cannot be taken for
// writing.
TEST_F(ControlStart, TheWorkspaceCannotBeLockedWhileAStartWaitsForTheHost) {
  std::future<Status> started;
  auto gate = make_gate("status-gate");
  configure_host({{"faults", {{{"operation", "status"}, {"gate", gate->path().string()}}}}});
  started = std::async(std::launch::async, [&] { return start(kEnvironment); });
  gate->wait_for_arrival();
  // try_write is refused while the start is in progress.
  auto busy = volume_state_.try_write();
  ASSERT_FALSE(busy);
  EXPECT_EQ(busy.error(), "正在保存资料，请稍后重试");
  gate->release();
  ASSERT_TRUE(test::ready_within(started));
  ASSERT_TRUE(started.get());
  // Once the start returns, writing is allowed again.
  EXPECT_TRUE(volume_state_.try_write());
}

}  // namespace
}  // namespace quorl::control::testing
