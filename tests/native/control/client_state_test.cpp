// The `state` report: the core program's report with the client's members, and the run records
// brought up to date with the host on the way.

#include <gtest/gtest.h>

#include <future>

#include "control/client_state.h"
#include "control/session_event.h"
#include "control/start_environment.h"
#include "control_fixture.h"

namespace quorl::control::testing {
namespace {

class ControlState : public ControlTest {
 protected:
  // Each call runs the core program, reads its report and brings the runs up to date with the
  // host, so a test may call it again after changing the host file or the report.
  Result<json> state() { return client_state(*native_, core_); }
  json runtime_of(const Result<json>& answer) {
    // A failed answer is recorded but still returns null instead of aborting, so a loop over cases
    // goes on to check the remaining ones.
    EXPECT_TRUE(answer) << answer.error();
    return answer ? (*answer)["runtime"] : json();
  }
};

TEST_F(ControlState, SetsTheClientsMembersIntoTheReport) {
  // The report carries old runtime, sessions and core members, so the checks below show the
  // client's values replace them instead of merging; nodes is given with unsorted keys to test the
  // ordering.
  set_core_report(json{{"workspace", workspace_},
                       {"version", "2.1"},
                       {"runtime", {{"platform", "macos"}, {"protectedLaunch", "old"}}},
                       {"sessions", "old"},
                       {"core", "old"},
                       {"nodes", {{{"b", 1}, {"a", 2}}}}}
                      .dump());
  // A real start leaves one admitted run, which becomes the only entry of sessions.
  start_admitted(kEnvironment);
  auto answer = state();
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ((*answer)["runtime"], json({{"platform", "macos"},
                                        {"protectionSetup", true},
                                        {"nativeControl", true},
                                        {"protectedLaunch", true},
                                        {"unavailableReason", nullptr}}));
  EXPECT_EQ((*answer)["version"], "2.1");
  EXPECT_EQ((*answer)["core"], core_.core_path.string());
  ASSERT_EQ((*answer)["sessions"].size(), 1u);
  EXPECT_EQ((*answer)["sessions"][kEnvironment]["admitted"], true);
  // Every object of the answer lists its members sorted, the core program's own too.
  EXPECT_NE(answer->dump().find(R"("nodes":[{"a":2,"b":1}])"), std::string::npos);
  // With keys sorted, core is the alphabetically first member, so the dump must begin with it.
  EXPECT_TRUE(answer->dump().starts_with(R"({"core":)"));
}

TEST_F(ControlState, ANullReportGivesOnlyTheClientsMembers) {
  // A report of JSON null, with the host's workspace binding emptied, must not fail: the answer
  // then has just three members, and sessions is empty because nothing was started.
  set_core_report("null\n");
  configure_host({{"workspacePath", ""}});
  auto answer = state();
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer->size(), 3u);
  EXPECT_EQ((*answer)["sessions"], json::object());
  // No textual workspace in the report and an empty one at the host count as the same.
  EXPECT_EQ((*answer)["runtime"]["nativeControl"], true);
}

TEST_F(ControlState, ReportsWhyProtectedLaunchIsUnavailable) {
  struct Case {
    const char* name;
    json host;
    bool native_control;
    std::string reason;
  };
  // Each case replaces the host file. Protection setup stays available throughout. nativeControl
  // is false only where the host's workspace differs, is missing, or the host refuses the status
  // call outright.
  const Case cases[] = {
      {"another workspace",
       {{"workspacePath", "/elsewhere"}},
       false,
       "系统宿主绑定的工作区与当前界面不同，请安装绑定同一工作区的完整客户端。"},
      {"no workspace reported",
       {{"faults", {{{"operation", "status"}, {"observation", {{"workspacePath", nullptr}}}}}}},
       false,
       "系统宿主绑定的工作区与当前界面不同，请安装绑定同一工作区的完整客户端。"},
      {"not ready",
       {{"phase", "starting"}, {"reasons", {"网络扩展启动中"}}},
       true,
       "网络扩展启动中"},
      {"no phase",
       {{"faults", {{{"operation", "status"}, {"observation", {{"phase", nullptr}}}}}}},
       true,
       "系统级网络保护尚未就绪。"},
      {"host refuses",
       {{"faults", {{{"operation", "status"}, {"message", "宿主未安装"}}}}},
       false,
       "宿主未安装"},
  };
  for (const auto& c : cases) {
    // SCOPED_TRACE tags every failure inside the loop with the case name.
    SCOPED_TRACE(c.name);
    configure_host(c.host);
    json runtime = runtime_of(state());
    EXPECT_EQ(runtime["protectionSetup"], true);
    EXPECT_EQ(runtime["nativeControl"], c.native_control);
    EXPECT_EQ(runtime["protectedLaunch"], false);
    EXPECT_EQ(runtime["unavailableReason"], c.reason);
  }
}

TEST_F(ControlState, AFailedLoadIsReportedInsideTheAnswer) {
  // Removing the control library from the bundle makes the load fail. The report must still
  // succeed, carrying the failure as the unavailable reason and ending the running run with the
  // same text.
  fs::remove(frameworks_ / "libQuorlUnifiedControlClient.so");
  add_run(kEnvironment, {.lines = {"x"}, .run_id = "r", .phase = RunPhase::Running});
  auto answer = state();
  json runtime = runtime_of(answer);
  EXPECT_EQ(runtime["protectionSetup"], false);
  EXPECT_EQ(runtime["nativeControl"], false);
  EXPECT_EQ(runtime["unavailableReason"], "安装包缺少原生系统控制组件，请安装完整的 Mac 候选包。");
  EXPECT_EQ((*answer)["workspace"], workspace_);
  EXPECT_EQ((*answer)["sessions"][kEnvironment]["ended"],
            "安装包缺少原生系统控制组件，请安装完整的 Mac 候选包。");
}

TEST_F(ControlState, FailsOnlyWhenTheCoreProgramDoes) {
  add_run(kEnvironment, {.lines = {"x"}, .run_id = "r", .phase = RunPhase::Running});
  // A locked workspace makes the core program itself fail. The error must surface before the host
  // is asked anything, and the run must be left running with no ended text.
  lock_workspace();
  auto answer = state();
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "请先登录并解锁账号工作区");
  EXPECT_TRUE(requests().empty());
  EXPECT_TRUE(run_of(kEnvironment).running());
  EXPECT_EQ(run_of(kEnvironment).ended, std::nullopt);
  unlock_workspace();

  // 100,000 nested arrays go far past the 512-level limit named in the expected message.
  const std::string nested_report =
      R"({"x":)" + std::string(100'000, '[') + std::string(100'000, ']') + "}";
  struct Case {
    const char* report;
    const char* message;
  };
  const Case cases[] = {
      {"{\"workspace\":", "核心程序返回的状态无法解析：parse error at line 1, column 14"},
      {"[1]", "核心程序返回的状态无法解析：expected an object, found array"},
      {"{\"runtime\":3}",
       "核心程序返回的状态无法解析：expected an object as runtime, found number"},
      {nested_report.c_str(), "核心程序返回的状态无法解析：nesting deeper than 512 levels"},
  };
  for (const auto& c : cases) {
    set_core_report(c.report);
    answer = state();
    ASSERT_FALSE(answer) << c.report;
    // starts_with lets the parser add more detail after the expected prefix.
    EXPECT_TRUE(answer.error().starts_with(c.message)) << answer.error();
  }
}

TEST_F(ControlState, ReconcilesRunsWithTheHost) {
  // Five environments: a and b are stopped at the host, c's status call fails, d crashed, and e
  // has already ended before the state call.
  const std::string a = kEnvironment, b = kOtherEnvironment, c = kThirdEnvironment;
  const std::string d = "5f2b9c1e-3a4d-4e6f-8a7b-9c0d1e2f3a4b",
                    e = "6a1b2c3d-4e5f-4a6b-8c7d-8e9f0a1b2c3d";
  for (const auto& id : {a, b, c, d, e}) start_admitted(id);
  // e's record is replaced by an ended one with the same run ID, so it is no longer running and
  // the host is not asked about it.
  add_run(
      e,
      {.lines = {"x"}, .run_id = run_of(e).run_id, .ended = "已结束", .stage = RunStage::Admitted});
  {
    auto locked = core_.runs->lock();
    // b already has an ended text, so the test shows that reconciling keeps an existing
    // explanation instead of writing the clean-up text.
    locked.find(b)->ended = "先前的说明";
  }
  configure_host(
      {{"faults",
        {{{"operation", "status"}, {"environmentID", a}, {"observation", {{"phase", "stopped"}}}},
         {{"operation", "status"}, {"environmentID", b}, {"observation", {{"phase", "stopped"}}}},
         {{"operation", "status"}, {"environmentID", c}, {"message", "宿主忙"}},
         {{"operation", "status"},
          {"environmentID", d},
          {"observation", {{"phase", "crashed"}, {"reasons", {"浏览器异常退出"}}}}}}}});
  // Reconciling must not emit session events, so the count before the call is kept for comparison.
  size_t events = app_->events().size();
  auto answer = state();
  ASSERT_TRUE(answer) << answer.error();

  struct Expected {
    std::string id;
    bool running, stopping, admitted, failed;
    std::optional<std::string> ended;
  };
  // A stopped host clears the run. A failed status call or a crash leaves it running, stopping and
  // failed, with the host's message or reason as ended.
  const Expected expected[] = {
      {a, false, false, false, false, "系统控制宿主已确认此运行代次清理。"},
      {b, false, false, false, false, "先前的说明"},
      {c, true, true, false, true, "宿主忙"},
      {d, true, true, false, true, "浏览器异常退出"},
      {e, false, false, false, false, "已结束"},
  };
  for (const auto& x : expected) {
    SCOPED_TRACE(x.id);
    EnvironmentRun run = run_of(x.id);
    EXPECT_EQ(run.running(), x.running);
    EXPECT_EQ(run.stopping(), x.stopping);
    EXPECT_EQ(run.admitted, x.admitted);
    EXPECT_EQ(run.failed, x.failed);
    EXPECT_EQ(run.ended, x.ended);
    EXPECT_EQ(run.stage, RunStage::Admitted);
    EXPECT_EQ((*answer)["sessions"][x.id], session_status_json(run));
  }
  EXPECT_EQ(app_->events().size(), events);
  // The host was asked once overall and once for each of the four running runs, by run ID.
  auto sent = request_objects();
  size_t by_run = 0;
  for (const auto& request : sent)
    by_run += request.contains("runID") && request["operation"] == "status";
  EXPECT_EQ(by_run, 4u);
}

TEST_F(ControlState, AnAnswerAboutAReplacedRunIsDropped) {
  // The gate holds back the host's stopped answer until the run has been replaced, so the answer
  // arrives for an older run ID.
  start_admitted(kEnvironment);
  std::future<Result<json>> answer;
  auto gate = make_gate("status-gate");
  configure_host({{"faults",
                   {{{"operation", "status"},
                     {"environmentID", kEnvironment},
                     {"observation", {{"phase", "stopped"}}},
                     {"gate", gate->path().string()}}}}});
  // state runs on another thread because it blocks at the gate until release.
  answer = std::async(std::launch::async, [&] { return state(); });
  gate->wait_for_arrival();
  // The replacement has a new run ID; the stale stopped answer must not end it.
  add_run(kEnvironment, {.lines = {"新的"}, .run_id = "replacement", .phase = RunPhase::Running});
  gate->release();
  ASSERT_TRUE(answer.get());
  EnvironmentRun run = run_of(kEnvironment);
  EXPECT_EQ(run.run_id, "replacement");
  EXPECT_TRUE(run.running());
  EXPECT_EQ(run.ended, std::nullopt);
}

}  // namespace
}  // namespace quorl::control::testing
