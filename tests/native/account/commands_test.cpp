#include <gtest/gtest.h>

#include "account/account_commands.h"
#include "account/account_messages.h"
#include "account/sign_in.h"
#include "app/dispatch.h"
#include "framework/headless/headless_app.h"
#include "standin_service.h"
#include "volume/vault_state.h"

namespace quorl::account {
namespace {

using testing::StandinService;

class AccountCommandsTest : public ::testing::Test {
 protected:
  size_t requests() const { return service_.requests().size(); }
  StandinService service_;
  volume::VaultState volume_;
  Account account_;
};

TEST_F(AccountCommandsTest, StatusAnswersTheProfileAndForgetsAnExpiredSignIn) {
  // With no token stored, status answers null and never calls the service.
  EXPECT_EQ(account_status(account_, service_.options()), nullptr);
  EXPECT_EQ(requests(), 0u) << "nobody signed in: no request";

  ASSERT_TRUE(store_token(account_, service_.sign_in_token()));
  auto status = account_status(account_, service_.options());
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(status->dump(),
            R"({"sub":"5b0f7c4e-2f5e-4f57-9d3c-8d1e2f3a4b5c","displayName":"Quorl Tester",)"
            R"("email":"tester@quorl.test"})");

  // drop_connections 1 drops only the next connection: the first call fails as unreachable, and
  // the second succeeds with the same stored token.
  service_.set_control({{"drop_connections", 1}});
  EXPECT_EQ(account_status(account_, service_.options()), fail(std::string(kCannotReachService)));
  EXPECT_TRUE(account_status(account_, service_.options())) << "the token was kept";

  // A 401 means the sign-in has expired: status answers null, as it does when signed out, and
  // clears the stored token.
  service_.set_control({{"rules", {{{"status", 401}}}}});
  EXPECT_EQ(account_status(account_, service_.options()), nullptr);
  EXPECT_EQ(*read_token(account_), std::nullopt);
}

TEST_F(AccountCommandsTest, LogoutSignsOutOnceAndKeepsTheTokenWhenItFails) {
  EXPECT_TRUE(account_logout(account_, volume_, service_.options()));
  EXPECT_EQ(requests(), 0u) << "nobody signed in: no request";

  ASSERT_TRUE(store_token(account_, service_.sign_in_token()));
  // A 500 on logout fails as unreachable and leaves the token stored; the 401 that follows counts
  // as signed out and clears it.
  service_.set_control({{"rules", {{{"status", 500}}}}});
  EXPECT_EQ(account_logout(account_, volume_, service_.options()),
            fail(std::string(kCannotReachService)));
  EXPECT_TRUE(*read_token(account_));

  service_.set_control({{"rules", {{{"status", 401}}}}});
  EXPECT_TRUE(account_logout(account_, volume_, service_.options()));
  EXPECT_EQ(*read_token(account_), std::nullopt);
}

TEST_F(AccountCommandsTest, LogoutIsRefusedWhileAWorkspaceIsOpen) {
  ASSERT_TRUE(store_token(account_, "token"));
  auto& vault = volume_;
  // Filling the vault state marks a workspace open. The refusal, the kept token and the status are
  // captured first and checked only after the vault is reset through its write guard, so no
  // expectation runs while the workspace is still open.
  ASSERT_TRUE(vault.fill({.root = "/", .token = "token"}));
  auto refused = account_logout(account_, volume_, service_.options());
  auto kept = read_token(account_);
  // The status check works with a workspace open; this token is unknown, so it expires.
  auto status = account_status(account_, service_.options());
  {
    auto guard = vault.try_write();
    ASSERT_TRUE(guard);
    guard->value().reset();
  }
  EXPECT_EQ(refused, fail(std::string(volume::kWorkspaceOpen)));
  EXPECT_EQ(*kept, "token");
  EXPECT_EQ(status, nullptr);
  // Logout was refused before it sent anything, so only the status call reached the service.
  EXPECT_EQ(service_.requests().size(), 1u) << "only the status check reached the service";
}

TEST(AccountState, APoisonedTokenSlotRefusesEveryTokenOperation) {
  Account account;
  // A throw inside token_slot.with leaves the slot poisoned. From then on every token operation,
  // status included, fails with kCredentialStoreUnusable.
  try {
    (void)account.token_slot.with([](auto&) { throw std::runtime_error("abnormal end"); });
  } catch (const std::runtime_error&) {
  }
  const auto unusable = fail(std::string(kCredentialStoreUnusable));
  EXPECT_EQ(read_token(account), unusable);
  EXPECT_EQ(store_token(account, "t"), unusable);
  EXPECT_EQ(clear_token(account), unusable);
  EXPECT_EQ(account_status(account), unusable);
}

TEST(OperationLock, ServesTakersInArrivalOrder) {
  OperationLock lock;
  // The main thread takes the lock first, so each taker thread has to queue.
  auto first = lock.lock();
  std::vector<int> order;
  std::mutex order_mutex;
  std::vector<std::thread> takers;
  for (int i = 0; i < 4; ++i) {
    takers.emplace_back([&, i] {
      auto held = lock.lock();
      std::lock_guard guard(order_mutex);
      order.push_back(i);
    });
    while (lock.takers() != static_cast<std::uint64_t>(i + 2)) std::this_thread::yield();
  }
  first.unlock();
  for (auto& taker : takers) taker.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

// The commands as the pages reach them, through the dispatcher.
class AccountDispatchTest : public ::testing::Test {
 protected:
  // The table is bound to this fixture's account and vault state, and the headless app routes each
  // call made under "main" through invoke_dispatch.
  AccountDispatchTest() : app_(fw::HeadlessApp::Options{}) {
    register_account_commands(table_, *account_, volume_);
    app_.set_handler(
        [this](fw::Request&& request) { return app::invoke_dispatch(table_, std::move(request)); });
  }
  fw::Reply call(std::string command, nlohmann::json args) {
    return app_.call("main", std::move(command), std::move(args));
  }
  volume::VaultState volume_;
  std::shared_ptr<Account> account_ = std::make_shared<Account>();
  app::CommandTable table_;
  fw::HeadlessApp app_;
};

TEST_F(AccountDispatchTest, RegistersTheFourCommands) {
  // With nobody signed in, the three commands other than login answer null.
  EXPECT_EQ(call("account_cancel", nlohmann::json::object()), nullptr);
  EXPECT_EQ(call("account_status", nlohmann::json::object()), nullptr);
  EXPECT_EQ(call("account_logout", nlohmann::json::object()), nullptr);
  // A missing or mistyped `register` fails with an argument error that names both the key and the
  // command.
  EXPECT_EQ(call("account_login", nlohmann::json::object()),
            fail(std::string("invalid args `register` for command `account_login`: command "
                             "account_login missing required key register")));
  EXPECT_EQ(call("account_login", {{"register", "yes"}}),
            fail(std::string("invalid args `register` for command `account_login`: invalid "
                             "type: string \"yes\", expected a boolean")));
  ASSERT_NE(table_.find("account_cancel"), nullptr);
  EXPECT_EQ(table_.find("account_cancel")->run, app::Run::Sync);
  EXPECT_EQ(table_.find("account_login")->run, app::Run::Async);
}

}  // namespace
}  // namespace quorl::account
