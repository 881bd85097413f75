// The control commands as the pages call them: through the dispatcher, with the control library
// of the test's bundle.

#include <gtest/gtest.h>

#include "app/dispatch.h"
#include "control/control_commands.h"
#include "control/open_in_environment.h"
#include "control_fixture.h"

namespace quorl::control::testing {
namespace {

class ControlCommands : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    // Commands are registered against the fixture's native control and core, and the app's handler
    // sends every call through the same dispatcher the pages use.
    register_control_commands(table_, *native_, core_);
    app_->set_handler(
        [this](fw::Request&& request) { return app::invoke_dispatch(table_, std::move(request)); });
  }
  fw::Reply invoke(std::string command, json args) {
    // Every call comes from the window "main", the way a page calls.
    return app_->call("main", std::move(command), std::move(args));
  }
  app::CommandTable table_;
};

TEST_F(ControlCommands, StartStateAndStopTravelThroughTheDispatcher) {
  ASSERT_TRUE(invoke("native_heartbeat", json::object()));
  auto started =
      invoke("start_environment", {{"id", kEnvironment}, {"client", ""}, {"lang", "zh"}});
  ASSERT_TRUE(started) << started.error();
  EXPECT_EQ(*started, nullptr);
  // The start emits two events; the later stop adds none.
  EXPECT_EQ(app_->events().size(), 2u);

  auto state = invoke("state", json::object());
  ASSERT_TRUE(state) << state.error();
  EXPECT_EQ((*state)["sessions"][kEnvironment]["admitted"], true);
  EXPECT_EQ((*state)["runtime"]["protectedLaunch"], true);

  // Even for an admitted run, opening an address is refused with the not-started-by-this-client
  // message, and the host is not asked.
  auto opened = invoke("open_in_environment", {{"id", kEnvironment}, {"url", "https://a.test/"}});
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), "这个环境不是由本客户端启动的");

  auto status = invoke("protection_status", json::object());
  ASSERT_TRUE(status) << status.error();
  auto prepared = invoke("setup", json::object());
  ASSERT_TRUE(prepared) << prepared.error();

  auto stopped = invoke("stop_environment", {{"id", kEnvironment}});
  ASSERT_TRUE(stopped) << stopped.error();
  EXPECT_EQ(*stopped, nullptr);
  EXPECT_EQ(app_->events().size(), 2u);
  // The stop request names the environment and the current run ID, with the keys in sorted order.
  EXPECT_EQ(requests().back(), R"({"environmentID":")" + std::string(kEnvironment) +
                                   R"(","operation":"stop","runID":")" +
                                   run_of(kEnvironment).run_id + R"("})");
}

TEST_F(ControlCommands, ArgumentsAreCheckedBeforeAnyBodyRuns) {
  // A wrong-typed open argument is rejected by the dispatcher with the argument's name, before
  // start_environment runs, so the host gets no request.
  auto refused = invoke("start_environment", {{"id", kEnvironment}, {"client", ""}, {"open", 3}});
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("invalid args `open` for command `start_environment`"))
      << refused.error();
  // show_environment passes the argument checks and then always refuses.
  auto shown = invoke("show_environment", {{"id", kEnvironment}});
  ASSERT_FALSE(shown);
  EXPECT_EQ(shown.error(), "当前系统还不支持");
  auto missing = invoke("stop_environment", json::object());
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with("invalid args `id`")) << missing.error();
  EXPECT_TRUE(requests().empty());
}

class ControlOpenInEnvironment : public ControlTest {};

TEST_F(ControlOpenInEnvironment, ChecksTheAddressThenTheRunAndAlwaysRefuses) {
  // Three records: one running, one stopping, and one already ended.
  add_run(kEnvironment, {.run_id = "r1", .phase = RunPhase::Running});
  add_run(kOtherEnvironment, {.run_id = "r2", .phase = RunPhase::Stopping});
  add_run(kThirdEnvironment, {.run_id = "r3", .ended = "已结束"});
  struct Case {
    std::string id;
    std::string url;
    std::string message;
  };
  const std::string url = "https://chat.example.test/";
  // The address is checked first, so a bad scheme wins even for an environment that was never
  // started, and upper-case HTTPS is refused. Runs are looked up byte for byte, so the upper-case
  // form of kEnvironment is not found.
  const Case cases[] = {
      {kEnvironment, "ftp://example.test/", "只能打开 http、https 网址"},
      {"never-started", "HTTPS://example.test/", "只能打开 http、https 网址"},
      {kEnvironment, url, "这个环境不是由本客户端启动的"},
      {kOtherEnvironment, url, "这个环境没有在运行"},
      {kThirdEnvironment, url, "这个环境没有在运行"},
      {"0F8FAD5B-D9CB-469F-A165-70867728950E", url, "这个环境没有在运行"},
      {"never-started", url, "这个环境没有在运行"},
  };
  for (const auto& c : cases) {
    auto opened = open_in_environment(core_, c.id, c.url);
    ASSERT_FALSE(opened) << c.id << " " << c.url;
    EXPECT_EQ(opened.error(), c.message) << c.id << " " << c.url;
  }
  // Refusing leaves the running run alone and never contacts the host.
  EXPECT_TRUE(run_of(kEnvironment).running());
  EXPECT_TRUE(requests().empty());
}

}  // namespace
}  // namespace quorl::control::testing
