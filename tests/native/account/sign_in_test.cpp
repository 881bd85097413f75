#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "account/account_messages.h"
#include "account/sign_in.h"
#include "common/ready_within.h"
#include "framework/headless/headless_app.h"
#include "standin_service.h"
#include "volume/vault_state.h"

namespace quorl::account {
namespace {

using testing::eventually;
using testing::json_lines;
using testing::StandinService;
using testing::TemporaryFolder;

// A sign-in against the real TLS stand-in, with the stand-in browser as the opener.
class SignInTest : public ::testing::Test {
 protected:
  // The headless app starts with default options; window_operations() later reports what the
  // sign-in asked of the main window.
  SignInTest() : app_(fw::HeadlessApp::Options{}) {}

  SignInOptions options(std::vector<std::string> browser_args = {}) const {
    browser_args.push_back("--log=" + browser_log().string());
    return {.service = service_.options(),
            .opener = {.program = testing::standin_program("quorl-browser"),
                       .leading_args = std::move(browser_args)}};
  }
  std::filesystem::path browser_log() const { return folder_.path() / "browser.log"; }
  // Empty while the browser has written nothing, because json_lines returns no lines for a missing
  // file.
  std::vector<nlohmann::json> browser_events() const { return json_lines(browser_log()); }
  // Waits until the detached browser has written `count` lines.
  bool browser_wrote(size_t count) const {
    return eventually([&] { return browser_events().size() >= count; });
  }
  std::future<Result<Profile>> login_async(SignInOptions options,
                                           SignInPage page = SignInPage::SignIn) {
    // Runs the sign-in on its own thread so a test can cancel it or start a second one meanwhile.
    // The lambda captures this, so the returned future must be consumed while the fixture lives.
    return std::async(std::launch::async, [this, options = std::move(options), page] {
      return account_login(account_, volume_, page, app_, options);
    });
  }
  size_t requests_to(const std::string& path) const {
    size_t count = 0;
    // The comparison yields a bool, which adds 0 or 1 to the count for each logged request.
    for (const auto& request : service_.requests()) count += request["path"] == path;
    return count;
  }

  TemporaryFolder folder_;
  StandinService service_;
  volume::VaultState volume_;
  Account account_;
  fw::HeadlessApp app_;
};

TEST_F(SignInTest, SignsInThroughTheBrowserAndBringsTheWindowBack) {
  auto profile = account_login(account_, volume_, SignInPage::SignIn, app_, options());
  ASSERT_TRUE(profile) << profile.error();
  EXPECT_EQ(profile->email, "tester@quorl.test");
  // The outer check is that reading worked; the inner one is that a token is actually stored.
  auto token = read_token(account_);
  ASSERT_TRUE(token && *token);
  EXPECT_TRUE(fetch_profile(*account_http_client(service_.options()), service_.origin(), **token));

  ASSERT_TRUE(browser_wrote(1));
  EXPECT_EQ(browser_events()[0]["reply"], final_reply(SignInOutcome::SignedIn));
  EXPECT_EQ(app_.window_operations(),
            (std::vector<std::string>{"main:show", "main:unminimize", "main:focus"}));
  // No thread may still hold or wait for the account's operation lock once the sign-in has
  // returned.
  EXPECT_EQ(account_.operation_lock.takers(), 0u);
}

TEST_F(SignInTest, RegistrationOpensTheRegistrationPage) {
  auto profile = account_login(account_, volume_, SignInPage::Register, app_, options());
  ASSERT_TRUE(profile) << profile.error();
  EXPECT_TRUE(profile->email.starts_with("new-"));
}

TEST_F(SignInTest, AForeignReturnIsRefusedAndTheSignInWaitsForTheRightOne) {
  // Each mode makes the browser return in that faulty way first, then, because of --then-good,
  // return correctly.
  for (std::string mode : {"wrong-host", "wrong-state", "extra-key", "http10", "slow-head"}) {
    SCOPED_TRACE(mode);
    // The log is removed so the line counts below start from zero in each iteration.
    std::filesystem::remove(browser_log());
    auto profile = account_login(account_, volume_, SignInPage::SignIn, app_,
                                 options({"--mode=" + mode, "--then-good", "--piece-delay-ms=50"}));
    ASSERT_TRUE(profile) << profile.error();
    // A slow-head return is still accepted as the sign-in itself, so only one reply is logged;
    // every other mode logs a refusal and then the success.
    ASSERT_TRUE(browser_wrote(mode == "slow-head" ? 1 : 2));
    if (mode == "slow-head") {
      EXPECT_EQ(browser_events()[0]["reply"], final_reply(SignInOutcome::SignedIn));
    } else {
      EXPECT_EQ(browser_events()[0]["reply"], std::string(kRefusalReply));
      EXPECT_EQ(browser_events()[1]["reply"], final_reply(SignInOutcome::SignedIn));
    }
  }
}

TEST_F(SignInTest, AFailedExchangeStillAnswersTheBrowserAndStoresNothing) {
  ASSERT_TRUE(store_token(account_, "earlier-token"));
  // Makes the token endpoint answer with code 0 but empty data, which the client must reject.
  service_.set_control(
      {{"rules",
        {{{"path", "/api/v1/client-session/token"}, {"body", R"({"code":0,"data":{}})"}}}}});
  auto profile = account_login(account_, volume_, SignInPage::SignIn, app_, options());
  EXPECT_EQ(profile, fail(std::string(kInvalidAnswer)));
  // The earlier token survives a failed exchange.
  EXPECT_EQ(*read_token(account_), "earlier-token");
  ASSERT_TRUE(browser_wrote(1));
  EXPECT_EQ(browser_events()[0]["reply"], final_reply(SignInOutcome::Failed));
  // The window is still brought back after a failure: show, unminimize and focus.
  EXPECT_EQ(app_.window_operations().size(), 3u);
}

TEST_F(SignInTest, AnExpiredProfileSignsTheNewTokenOutAgain) {
  service_.set_control(
      {{"rules", {{{"path", "/api/v1/client-session/quorl/me"}, {"status", 401}}}}});
  auto profile = account_login(account_, volume_, SignInPage::SignIn, app_, options());
  EXPECT_EQ(profile, fail(std::string(kSignInExpired)));
  // The fresh token is removed locally, and it is also signed out on the service exactly once.
  EXPECT_EQ(*read_token(account_), std::nullopt);
  EXPECT_EQ(requests_to("/api/v1/client-session/quorl/logout"), 1u);
}

TEST_F(SignInTest, CancelEndsAWaitingSignInAndASecondOneIsRefusedMeanwhile) {
  // In "nothing" mode the browser never returns, so this sign-in stays waiting until cancelled.
  auto first = login_async(options({"--mode=nothing"}));
  ASSERT_TRUE(browser_wrote(1));  // the browser was opened: the sign-in waits
  EXPECT_EQ(account_login(account_, volume_, SignInPage::SignIn, app_, options()),
            fail(std::string(kSignInRunning)));
  account_cancel(account_);
  // A second cancel while the first is being handled must do no harm.
  account_cancel(account_);
  ASSERT_TRUE(test::ready_within(first));
  EXPECT_EQ(first.get(), fail(std::string(kSignInCancelled)));
  // A cancelled sign-in leaves the window alone.
  EXPECT_TRUE(app_.window_operations().empty());
  // The slot is free again; cancelling with no sign-in changes nothing.
  account_cancel(account_);
  EXPECT_EQ(account_login(account_, volume_, SignInPage::SignIn, app_, options({"--mode=normal"}))
                .has_value(),
            true);
}

TEST_F(SignInTest, ACancelWhileWaitingForTheLockKeepsTheBrowserShut) {
  auto holder = account_.operation_lock.lock();
  auto login = login_async(options());
  // Two takers means the test's holder plus the sign-in queued behind it, so the cancel lands
  // before the sign-in owns the lock.
  ASSERT_TRUE(eventually([&] { return account_.operation_lock.takers() == 2; }));
  account_cancel(account_);
  holder.unlock();
  EXPECT_EQ(login.get(), fail(std::string(kSignInCancelled)));
  // The sign-in checks for the cancel after getting the lock, before it opens the browser.
  EXPECT_TRUE(browser_events().empty());
}

TEST_F(SignInTest, GivesUpWhenTheBrowserNeverReturns) {
  auto waiting = options({"--mode=nothing"});
  // Only the wait for the browser's return is shortened, to 300 ms; service requests keep their
  // own limit.
  waiting.callback.time_limit = std::chrono::milliseconds(300);
  EXPECT_EQ(account_login(account_, volume_, SignInPage::SignIn, app_, waiting),
            fail(std::string(kSignInTimedOut)));
}

TEST_F(SignInTest, RefusesBeforeTheBrowserWhenItCannotStart) {
  struct Case {
    std::string name;
    SignInOptions options;
    std::string message;
  };
  auto no_browser = options();
  // /bin/false starts but exits with failure.
  no_browser.opener = {.program = "/bin/false"};
  auto missing_browser = options();
  missing_browser.opener = {.program = folder_.path() / "no-such-browser"};
  auto slash = options();
  slash.service.origin += "/";
  auto plain_http = options();
  plain_http.service.origin.replace(0, 5, "http");
  const Case cases[] = {
      {"opener fails", no_browser, std::string(kBrowserUnavailable)},
      {"opener missing", missing_browser, std::string(kBrowserUnavailable)},
      {"origin with a slash", slash, std::string(kBadServiceAddress)},
      {"plain http", plain_http, std::string(kBadServiceAddress)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(account_login(account_, volume_, SignInPage::SignIn, app_, c.options),
              fail(c.message));
  }
  // None of the four cases got as far as opening the browser.
  EXPECT_TRUE(browser_events().empty());
}

TEST_F(SignInTest, RefusesWhileAWorkspaceIsOpen) {
  auto& vault = volume_;
  // Fills the vault with an open workspace so that account_login must refuse.
  ASSERT_TRUE(vault.fill({.root = folder_.path(), .token = "t"}));
  auto refused = account_login(account_, volume_, SignInPage::SignIn, app_, options());
  {
    // The workspace is cleared again under a write guard once the refused sign-in has returned.
    auto guard = vault.try_write();
    ASSERT_TRUE(guard);
    guard->value().reset();
  }
  EXPECT_EQ(refused, fail(std::string(volume::kWorkspaceOpen)));
  EXPECT_TRUE(browser_events().empty());
}

}  // namespace
}  // namespace quorl::account
