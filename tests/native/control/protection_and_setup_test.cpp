// protection_status against the real stand-in core program, and the system preparation.

#include <gtest/gtest.h>

#include "control/native_call.h"
#include "control/protection_status.h"
#include "control/system_setup.h"
#include "control_fixture.h"

namespace quorl::control::testing {
namespace {

// Runs the real core program while sharing runs and volume state with core_, so workspace checks
// see the real program's report.
class ControlProtection : public ControlTest {
 protected:
  core::Core real_core_{
      .core_path = QUORL_TEST_CORE_PROGRAM, .runs = core_.runs, .volume = volume_state_};
};

// A matching ready host yields a fixed confirmation, and a starting host yields its reasons or,
// without any, a fixed not-ready text. A different workspacePath or a status fault fails.
TEST_F(ControlProtection, ComparesTheHostWithTheRealCoreProgramsWorkspace) {
  struct Case {
    const char* name;
    json host;
    std::optional<std::string> answer;  // nothing: fails with `failure`
    std::string failure;
  };
  const Case cases[] = {
      {"ready", json::object(), "系统宿主准入核对通过；每次启动仍会重新核验。", ""},
      {"starting",
       {{"phase", "starting"}, {"reasons", {"网络扩展等待批准"}}},
       "网络扩展等待批准",
       ""},
      {"starting without reasons", {{"phase", "starting"}}, "系统级网络保护尚未就绪。", ""},
      {"another workspace",
       {{"workspacePath", "/elsewhere/Workspace"}},
       std::nullopt,
       "系统宿主绑定的工作区与当前界面不同，请安装绑定同一工作区的完整客户端。"},
      {"host refuses",
       {{"faults", {{{"operation", "status"}, {"message", "宿主未运行"}}}}},
       std::nullopt,
       "宿主未运行"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    configure_host(c.host);
    // Compares the host's status answer with the workspace that real_core_ reports.
    auto status = protection_status(*native_, real_core_);
    if (c.answer) {
      ASSERT_TRUE(status) << status.error();
      EXPECT_EQ(*status, *c.answer);
    } else {
      ASSERT_FALSE(status);
      EXPECT_EQ(status.error(), c.failure);
    }
  }
}

// The checks run in order: locked workspace, then an unreadable report, and only then, after the
// host has been asked, a missing workspace.
TEST_F(ControlProtection, NeedsAnUnlockedWorkspaceAndItsReport) {
  // With the workspace locked, the call fails before any request is sent.
  lock_workspace();
  auto status = protection_status(*native_, real_core_);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "请先登录并解锁账号工作区");
  EXPECT_TRUE(requests().empty());
  unlock_workspace();

  // A report that is not JSON also fails before the host is asked.
  set_core_report("not json");
  // Uses core_, whose report set_core_report controls, instead of the real program.
  status = protection_status(*native_, core_);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "无法读取当前工作区");
  EXPECT_TRUE(requests().empty());

  // The host is asked before the report's workspace is looked at.
  set_core_report(R"({"workspace":null})");
  status = protection_status(*native_, core_);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "当前工作区缺失");
  // The single compact status request shows the host was asked even though the report's workspace
  // is null.
  EXPECT_EQ(requests(), std::vector<std::string>{R"({"operation":"status"})"});
}

class ControlSetup : public ControlTest {};

TEST_F(ControlSetup, ReportsHowFarThePreparationGot) {
  // {"ok":false,"message":"xx…"} of exactly the limit, and one byte over it.
  const std::string frame = R"({"ok":false,"message":""})";
  // The filler is the limit minus the frame, so at_limit is exactly kMaxReplyBytes and oversized
  // is one byte more.
  const std::string filler(kMaxReplyBytes - frame.size(), 'x');
  const std::string at_limit = R"({"ok":false,"message":")" + filler + "\"}";
  const std::string oversized = R"({"ok":false,"message":")" + filler + "x\"}";
  struct Case {
    const char* name;
    json host;
    std::optional<std::string> answer;  // nothing: fails with `failure`
    std::string failure;
  };
  // Builds a host config whose only fault returns `text` verbatim for the prepare operation.
  auto replying = [](std::string text) {
    return json{{"faults", {{{"operation", "prepare"}, {"text", std::move(text)}}}}};
  };
  // readyForValidation and pending succeed, with each reason or a fixed text on its own line. A
  // failed status fails with its reasons joined, or with a fixed text. Any other or non-string
  // status cannot be confirmed. A missing preparation or a schema of 1.0 is a version mismatch. An
  // "ok" other than true uses the message or a fixed text. A message of exactly the limit is
  // returned whole, and one byte over is rejected.
  const Case cases[] = {
      {"ready for validation",
       {{"preparation", {{"status", "readyForValidation"}, {"reasons", {"A", "B"}}}}},
       "系统准备步骤已完成，仍需实际保护验收。\nA\nB",
       ""},
      {"pending without reasons",
       {{"preparation", {{"status", "pending"}}}},
       "系统准备仍待完成。\n系统级网络保护尚未就绪。",
       ""},
      {"failed",
       {{"preparation", {{"status", "failed"}, {"reasons", {"用户拒绝了网络扩展"}}}}},
       std::nullopt,
       "用户拒绝了网络扩展"},
      {"failed without reasons",
       {{"preparation", {{"status", "failed"}}}},
       std::nullopt,
       "系统级网络保护尚未就绪。"},
      {"unknown status",
       {{"preparation", {{"status", "done"}}}},
       std::nullopt,
       "无法确认系统准备状态"},
      {"status not a text", replying(R"({"ok":true,"preparation":{"schema":1,"status":1}})"),
       std::nullopt, "无法确认系统准备状态"},
      {"no preparation", replying(R"({"ok":true})"), std::nullopt, "系统准备返回版本不匹配"},
      {"schema 1.0", replying(R"({"ok":true,"preparation":{"schema":1.0,"status":"pending"}})"),
       std::nullopt, "系统准备返回版本不匹配"},
      {"not ok", replying(R"({"ok":false,"message":"需要管理员批准"})"), std::nullopt,
       "需要管理员批准"},
      {"not ok without message", replying(R"({"ok":1})"), std::nullopt, "系统准备未完成"},
      {"an array", replying(R"([])"), std::nullopt, "系统准备未完成"},
      {"not JSON", replying("{"), std::nullopt, "系统准备返回格式无效"},
      {"at the limit", replying(at_limit), std::nullopt, filler},
      {"oversized", replying(oversized), std::nullopt, "系统准备返回内容无效"},
      {"NULL",
       {{"faults", {{{"operation", "prepare"}, {"reply", "null"}}}}},
       std::nullopt,
       "系统准备没有返回状态"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    configure_host(c.host);
    auto prepared = setup(*native_);
    if (c.answer) {
      ASSERT_TRUE(prepared) << prepared.error();
      EXPECT_EQ(*prepared, *c.answer);
    } else {
      ASSERT_FALSE(prepared);
      EXPECT_EQ(prepared.error(), c.failure);
    }
  }
  // Every case, failures and NULL included, sent exactly one prepare request.
  EXPECT_EQ(requests().size(), std::size(cases));
  // The NULL case allocates nothing, so it adds no free to check.
  expect_every_reply_freed_once();
}

}  // namespace
}  // namespace quorl::control::testing
