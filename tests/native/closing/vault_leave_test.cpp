#include "vault/vault_leave.h"
#include "account/account_service.h"
#include "app/dispatch.h"
#include "closing_fixture.h"
#include "core/revocation_notice.h"
#include "support/mount_sandbox.h"
#include "vault/leave_command.h"
#include "volume/vault_state.h"

namespace quorl::closing_test {
namespace {

using vault::Unbind;

constexpr std::string_view kLogoutPath = "/api/v1/client-session/quorl/logout";

class NothingOpenTest : public ClosingTest, public ::testing::WithParamInterface<Unbind> {};

// With nothing open, neither flag leads to any request to the service, yet the token is still
// forgotten and a restart asked for.
TEST_P(NothingOpenTest, ForgetsTheTokenAndRestartsWithoutAskingTheService) {
  ASSERT_TRUE(account::store_token(*account_, "a-token"));
  EXPECT_TRUE(vault::vault_leave(*app_, workspace(), GetParam(), service_.options()));
  EXPECT_EQ(token(), std::nullopt);
  EXPECT_TRUE(app_->restart_requested());
  EXPECT_TRUE(service_.requests().empty());
}

INSTANTIATE_TEST_SUITE_P(Unbind, NothingOpenTest, ::testing::Values(Unbind::No, Unbind::Yes),
                         [](const auto& info) {
                           return info.param == Unbind::Yes ? "Unbind" : "KeepBinding";
                         });

TEST_F(ClosingTest, LeaveCommandTakesItsFlagThroughTheDispatcher) {
  app::CommandTable table;
  vault::register_leave_command(table, workspace());
  ASSERT_TRUE(table.find("vault_leave"));
  EXPECT_EQ(table.find("vault_leave")->run, app::Run::Async);
  app_->set_handler(
      [&](fw::Request&& request) { return app::invoke_dispatch(table, std::move(request)); });
  ASSERT_TRUE(account::store_token(*account_, "a-token"));

  // A call without the unbind key is rejected by the dispatcher before the command runs, so the
  // token stays and no restart is asked.
  auto missing = app_->call("main", "vault_leave", json::object());
  EXPECT_EQ(missing, fail("invalid args `unbind` for command `vault_leave`: command vault_leave "
                          "missing required key unbind"));
  EXPECT_EQ(token(), "a-token");
  EXPECT_FALSE(app_->restart_requested());

  auto left = app_->call("main", "vault_leave", {{"unbind", false}});
  ASSERT_TRUE(left) << left.error();
  // The asynchronous command answers null when it succeeds.
  EXPECT_EQ(*left, nullptr);
  EXPECT_EQ(token(), std::nullopt);
  EXPECT_TRUE(app_->restart_requested());
}

// How the account service takes the removal of the binding, and what the leaving leaves.
struct UnbindCase {
  const char* name;
  Unbind unbind;
  // The status the stand-in answers the removal with; 0: its own answer.
  int forced_status;
  // The removal's connection is dropped in its handshake (the stand-in then logs nothing).
  bool dropped;
  size_t logged_removals;
  bool binding_removed;
  bool notice;
};

// A 404 counts as a removal already done and leaves no notice; a 500 or a dropped handshake leaves
// the binding in place and writes a notice; KeepBinding sends no removal at all.
const UnbindCase kUnbindCases[] = {
    {"Removed", Unbind::Yes, 0, false, 1, true, false},
    {"AlreadyGone", Unbind::Yes, 404, false, 1, false, false},
    {"ServiceFailed", Unbind::Yes, 500, false, 1, false, true},
    {"ServiceUnreachable", Unbind::Yes, 0, true, 0, false, true},
    {"KeepBinding", Unbind::No, 0, false, 0, false, false},
};

json removal_answers(int status, const std::string& binding_path) {
  return {{"rules", {{{"method", "DELETE"}, {"path", binding_path}, {"status", status}}}}};
}

json faults_of(const UnbindCase& c, const std::string& binding_path) {
  if (c.dropped) return {{"drop_connections", 1}};
  if (c.forced_status) return removal_answers(c.forced_status, binding_path);
  return json::object();
}

class UnbindTest : public ClosingTest, public ::testing::WithParamInterface<UnbindCase> {
 protected:
  // Whether the service still knows the binding, asked with a fresh sign-in.
  bool binding_holds() {
    // Uses a separate client and a fresh sign-in, because the leave has already forgotten the
    // stored token.
    auto client = account::account_http_client(service_.options());
    EXPECT_TRUE(client);
    auto holds =
        account::check_binding(*client, service_.origin(), service_.sign_in_token(), binding_id_);
    EXPECT_TRUE(holds) << holds.error();
    return holds.value_or(false);
  }
};

TEST_P(UnbindTest, LocksSignsOutForgetsTheTokenAndRestarts) {
  const UnbindCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(open_workspace());
  service_.set_control(faults_of(c, binding_path()));
  // Requests made during the open are counted here, so only those sent by the leave are checked
  // below.
  auto before = service_.requests().size();

  auto left = vault::vault_leave(*app_, workspace(), c.unbind, service_.options());
  ASSERT_TRUE(left) << left.error();
  EXPECT_TRUE(app_->restart_requested());
  EXPECT_EQ(token(), std::nullopt);
  EXPECT_FALSE(volume_state_.snapshot());
  EXPECT_FALSE(mounted());

  // Only the removal (when asked for) and the sign-out, with the workspace's token.
  auto requests = service_.requests();
  std::vector<json> sent(requests.begin() + static_cast<long>(before), requests.end());
  ASSERT_EQ(sent.size(), c.logged_removals + 1) << json(sent);
  if (c.logged_removals) {
    EXPECT_EQ(sent.front()["method"], "DELETE");
    EXPECT_EQ(sent.front()["path"], binding_path());
  }
  EXPECT_EQ(sent.back()["method"], "POST");
  EXPECT_EQ(sent.back()["path"], kLogoutPath);
  EXPECT_EQ(sent.back()["status"], 200) << "signed out with the token the workspace kept";

  // Faults are cleared first, so the check's own requests get normal answers.
  service_.set_control(json::object());
  EXPECT_EQ(binding_holds(), !c.binding_removed);
  if (c.notice) {
    EXPECT_EQ(vault_test::read_file(notice_file()), uuid::format(binding_id_));
    EXPECT_TRUE(core::vault_has_notice(*app_));
  }
  // The first vault_has_notice call consumes the notice, so this call is false in every case.
  EXPECT_FALSE(core::vault_has_notice(*app_)) << "reported once, and only after a failure";
}

INSTANTIATE_TEST_SUITE_P(Outcomes, UnbindTest, ::testing::ValuesIn(kUnbindCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClosingTest, NoticeThatCannotBeWrittenEndsTheLeavingBeforeTheSignOut) {
  ASSERT_NO_FATAL_FAILURE(open_workspace());
  service_.set_control(removal_answers(500, binding_path()));
  // A folder where the notice file belongs cannot be opened for writing.
  fs::create_directories(notice_file());

  EXPECT_EQ(vault::vault_leave(*app_, workspace(), Unbind::Yes, service_.options()),
            fail("本机资料已锁定，请在 VELUN 设置重试解绑"));
  EXPECT_FALSE(volume_state_.snapshot()) << "the volume is locked all the same";
  EXPECT_FALSE(mounted());
  EXPECT_EQ(token(), signed_in_token_);
  EXPECT_FALSE(app_->restart_requested());
  EXPECT_TRUE(service_requests("POST", kLogoutPath).empty());
}

}  // namespace
}  // namespace quorl::closing_test
