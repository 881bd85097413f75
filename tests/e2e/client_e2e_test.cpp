// The real client end to end, through the same harness: the vault page from the built-in asset
// table under the built-in policy, a command through the page API, the single-instance
// hand-off. Runs against the binary named by QUORL_CLIENT_BINARY.
#include <gtest/gtest.h>

#include "harness/page_calls.h"
#include "harness/webdriver.h"

namespace quorl::e2e {
namespace {

using namespace std::chrono_literals;

const std::filesystem::path kClient = QUORL_CLIENT_BINARY;

class ClientE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(sandbox_.root().empty());
    auto driver = WebDriver::start(
        {.binary = kClient, .env = sandbox_.env(), .driver_log = sandbox_.driver_log()});
    ASSERT_TRUE(driver) << driver.error();
    driver_ = std::move(*driver);
    auto ready = wait_for_page_api(*driver_);
    ASSERT_TRUE(ready) << ready.error() << "\n" << read_file(sandbox_.driver_log());
  }

  ClientSandbox sandbox_;
  std::unique_ptr<WebDriver> driver_;
};

TEST_F(ClientE2E, OpensOnTheVaultPageUnderTheBuiltInPolicy) {
  EXPECT_EQ(driver_->current_url().value_or(""), "quorl://localhost/vault.html");
  auto document = driver_->execute("return [document.contentType, document.characterSet];");
  ASSERT_TRUE(document) << document.error();
  EXPECT_EQ(*document, json::array({"text/html", "UTF-8"}));

  // The policy's effect (its connect-src also keeps the page from fetching its own headers):
  // an inline script is refused, whoever inserts it, and a violation is reported for it.
  auto inline_ran = driver_->execute_async(R"(
    const done = arguments[0];
    document.addEventListener('securitypolicyviolation',
        (event) => done({ran: window.inlineProbe === true, directive: event.effectiveDirective}),
        {once: true});
    const probe = document.createElement('script');
    probe.textContent = 'window.inlineProbe = true;';
    document.head.appendChild(probe);
  )");
  ASSERT_TRUE(inline_ran) << inline_ran.error();
  EXPECT_EQ(*inline_ran, json({{"ran", false}, {"directive", "script-src-elem"}}));
}

TEST_F(ClientE2E, CommandsAnswerThroughThePageApi) {
  auto notice = invoke(*driver_, "vault_has_notice");
  ASSERT_TRUE(notice) << notice.error();
  EXPECT_EQ(notice->value, json(false));

  auto unknown = invoke(*driver_, "node_add ");
  ASSERT_TRUE(unknown) << unknown.error();
  EXPECT_EQ(unknown->rejection, json("Command node_add  not found"));
}

TEST_F(ClientE2E, SecondLaunchEndsAtOnceAndLeavesTheFirstShowing) {
  auto status = run_to_end(kClient, {"--second"}, sandbox_.env(), kWaitLimit);
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(*status, 0);
  EXPECT_TRUE(driver_->wait_until("return document.visibilityState === 'visible';"));
}

}  // namespace
}  // namespace quorl::e2e
