// The vault page's password form in the real client: the engine refuses a password outside the
// field's limits before the form is sent and shows no bubble of its own, so the page's status
// line says why, in the page's language; and "打开工作区" pressed by the real keyboard keeps the
// focus in the panel while it runs, then gives it to what the refusal names. Every outside party
// is its real stand-in.
#include <gtest/gtest.h>

#include "common/workspace_sandbox.h"
#include "harness/xdotool.h"
#include "road/road_world.h"

namespace quorl::e2e {
namespace {

using namespace std::chrono_literals;

class VaultPasswordE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(sandbox_.root().empty()) << "no private folder for the test";
    auto started = sandbox_.start(QUORL_CLIENT_BINARY);
    ASSERT_TRUE(started) << started.error();
  }

  void TearDown() override { sandbox_.close(); }

  WebDriver& driver() { return sandbox_.driver(); }

  // The vault page loaded anew, signed in, in `language`, with the password form ready. The
  // page being left is marked, so that only the new one counts.
  Status signed_in_page(std::string_view language) {
    QUORL_TRY(driver().execute(
        "window.pageLeft = true; localStorage.setItem('quorl.language', arguments[0]);"
        "location.reload();",
        json::array({language})));
    return driver().wait_until(
        "return !window.pageLeft && !document.getElementById('unlock').hidden && "
        "!document.getElementById('open').disabled;",
        60s);
  }

  WorkspaceSandbox sandbox_{{.client = QUORL_CLIENT_BINARY,
                             .account_service = QUORL_ACCOUNT_SERVICE,
                             .browser = QUORL_BROWSER,
                             .account_origin = QUORL_ACCOUNT_ORIGIN}};
};

TEST_F(VaultPasswordE2E, APasswordTheFieldRefusesSaysWhyInTheStatusLine) {
  ASSERT_TRUE(sandbox_.call("account_login", {{"register", false}}));
  struct Case {
    std::string_view language;
    std::string_view password;
    std::string_view status;
  };
  constexpr Case kCases[] = {
      {"zh", "12345", "本机工作区密码至少需要 8 个字符。"},
      {"zh", "", "请输入本机工作区密码。"},
      {"en", "12345", "The local workspace password needs at least 8 characters."},
  };
  for (const auto& [language, password, status] : kCases) {
    SCOPED_TRACE(std::string(language) + " '" + std::string(password) + "'");
    auto ready = signed_in_page(language);
    ASSERT_TRUE(ready) << ready.error();
    if (!password.empty()) {
      ASSERT_TRUE(driver().type("#password", password));
    }
    ASSERT_TRUE(driver().click("#open"));
    auto said = driver().wait_until("return document.getElementById('status').textContent === " +
                                        json(std::string(status)).dump() + ";",
                                    30s);
    EXPECT_TRUE(said) << said.error();
    EXPECT_EQ(*driver().execute("return document.getElementById('password').validity.valid;"),
              json(false));
  }
}

// Notes where the focus is once the buttons are disabled for the call (the observer runs after
// the page's own step that disabled them), then focuses "打开工作区".
constexpr std::string_view kFocusWhileBusy = R"(
  const open = document.getElementById('open');
  window.focusWhileBusy = [];
  new MutationObserver(() => {
    if (!open.disabled) return;
    const active = document.activeElement;
    const name = active.id || active.className || active.localName;
    window.focusWhileBusy.push(name + (active.matches(':focus-visible') ? ' with its ring' : ''));
  }).observe(open, {attributes: true, attributeFilter: ['disabled']});
  open.focus();
  return document.activeElement === open;
)";

// Signed in on a device the account has not bound: Return on "打开工作区" is refused. The panel
// holds the focus with its ring while the call runs, and "绑定并打开", which the refusal names,
// takes it after; never the page's body.
TEST_F(VaultPasswordE2E, ReturnOnOpenRefusedAsNotBoundGivesTheFocusToBindAndOpen) {
  ASSERT_TRUE(sandbox_.call("account_login", {{"register", false}}));
  auto ready = signed_in_page("zh");
  ASSERT_TRUE(ready) << ready.error();
  ASSERT_TRUE(driver().type("#password", "correct horse battery"));
  ASSERT_EQ(*driver().execute(std::string(kFocusWhileBusy)), json(true));
  auto pressed = press_keys_in_client({"Return"});
  ASSERT_TRUE(pressed) << pressed.error();
  auto refused = driver().wait_until(
      "return document.getElementById('status').textContent === "
      "'此账号尚未绑定本机，请选择“绑定并打开”' && !document.getElementById('open').disabled;",
      30s);
  ASSERT_TRUE(refused) << refused.error();
  EXPECT_EQ(*driver().execute("return window.focusWhileBusy[0];"),
            json("vault-panel with its ring"));
  EXPECT_EQ(*driver().execute("return document.activeElement.id;"), json("bind"));
}

}  // namespace
}  // namespace quorl::e2e
