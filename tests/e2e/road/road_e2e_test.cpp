// The client's main road, end to end and by clicking, as a person would take it: sign in
// through the browser, bind this device and open the encrypted workspace, see the workspace
// page, switch its language, leave through the account box, and come back to open the workspace
// again with the same password after a wrong one. Every outside party is its real stand-in
// (road_world.h); the pages are driven through WebKitWebDriver in the real window.
#include <gtest/gtest.h>

#include <regex>

#include "harness/page_calls.h"
#include "road/marked_processes.h"
#include "road/mount_table.h"
#include "road/road_world.h"
#include "store.h"  // the account-service stand-in's test account

namespace quorl::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr std::string_view kPassword = "correct horse battery";
// How the account service lists a device of this platform among the account's bindings.
constexpr std::string_view kDeviceName = "Quorl · Linux";

class RoadE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = world_.start();
    ASSERT_TRUE(started) << started.error();
    auto opened = world_.open_client();
    ASSERT_TRUE(opened) << opened.error();
  }

  void TearDown() override {
    auto closed = world_.close_client();
    EXPECT_TRUE(closed) << closed.error();
    EXPECT_TRUE(mounts_under(world_.root()).empty()) << "a volume stayed mounted";
  }

  WebDriver& driver() { return world_.driver(); }

  json page(std::string_view script, json args = json::array()) {
    auto value = driver().execute(script, std::move(args));
    EXPECT_TRUE(value) << script << ": " << value.error();
    return value ? *value : json();
  }

  std::string text_of(std::string_view css) {
    const auto text =
        page("const e = document.querySelector(arguments[0]); return e ? e.textContent : null;",
             json::array({css}));
    return text.is_string() ? text.get<std::string>() : "(no " + std::string(css) + ")";
  }

  // Waits until the condition holds in the page; the failure names it and what the page shows.
  void wait_for(std::string_view condition, std::chrono::milliseconds limit = 60s) {
    auto held = driver().wait_until(condition, limit);
    ASSERT_TRUE(held) << held.error() << "\nstatus: " << text_of("#status") << world_.logs();
  }

  void click(std::string_view css) {
    auto clicked = driver().click(css);
    ASSERT_TRUE(clicked) << clicked.error();
  }

  void type(std::string_view css, std::string_view text) {
    auto typed = driver().type(css, text);
    ASSERT_TRUE(typed) << typed.error();
  }

  // On the vault page: sign in through the stand-in browser by clicking "登录 VELUN".
  void sign_in_by_clicking() {
    wait_for(
        "return !document.getElementById('login').hidden && "
        "!document.getElementById('login').disabled;");
    EXPECT_EQ(text_of("#login"), "登录 VELUN");
    click("#login");
    wait_for(
        "return !document.getElementById('unlock').hidden && "
        "!document.getElementById('open').disabled;");
    EXPECT_EQ(text_of("#account"), standin::kTestEmail);
  }

  void expect_workspace_page() {
    wait_for(
        "return location.href === 'quorl://localhost/index.html' && "
        "document.querySelectorAll('#nav button').length === 7;");
  }

  RoadWorld world_{{.client = QUORL_CLIENT_BINARY,
                    .account_service = QUORL_ACCOUNT_SERVICE,
                    .browser = QUORL_BROWSER,
                    .account_origin = QUORL_ACCOUNT_ORIGIN}};
};

TEST_F(RoadE2E, SignInBindOpenSwitchLanguageLeaveAndOpenAgain) {
  // 1. The window opens on the vault page, signed out; sign in by clicking.
  ASSERT_EQ(driver().current_url().value_or(""), "quorl://localhost/vault.html");
  sign_in_by_clicking();

  // 2. Bind this device and open: the workspace page replaces the vault page, and of the web
  // view's storage only the language preference is left.
  type("#password", kPassword);
  click("#bind");
  expect_workspace_page();
  EXPECT_EQ(page("return [Object.keys(localStorage), localStorage.getItem('quorl.language'), "
                 "sessionStorage.length, history.length];"),
            json::array({json::array({"quorl.language"}), "system", 0, 1}));
  EXPECT_EQ(text_of("#nav button[data-section=home]"), "首页");

  // The account service keeps the binding as the page made it: a key of this installation,
  // this platform's device name.
  const auto accounts = json::parse(read_file(world_.accounts_file()), nullptr, false);
  ASSERT_TRUE(accounts.is_object()) << "the account service kept no data";
  ASSERT_EQ(accounts["bindings"].size(), 1u) << accounts.dump();
  const auto& binding = accounts["bindings"][0];
  EXPECT_EQ(binding["sub"], standin::kTestSub);
  EXPECT_EQ(binding["name"], kDeviceName);
  EXPECT_TRUE(std::regex_match(binding["publicKey"].get<std::string>(),
                               std::regex("MCowBQYDK2VwAyEA[A-Za-z0-9+/]{43}=")))
      << "an Ed25519 SubjectPublicKeyInfo: " << binding["publicKey"];

  // The volume is attached, the memory service and the lock protection work inside it, and the
  // core program runs in it.
  const auto mounted = mounts_under(world_.volumes());
  ASSERT_EQ(mounted.size(), 1u) << "one volume mounted under " << world_.volumes();
  EXPECT_EQ(mounted.front().type, "fuse.gocryptfs");
  EXPECT_EQ(mounted.front().point.parent_path(), world_.volumes() / "com.velun.quorl");
  const auto workspace = mounted.front().point / "Workspace";
  EXPECT_TRUE(world_.workspace_parties().contains("Recallory")) << "no memory service runs:\n"
                                                                << world_.workspace_parties();
  world_.write_control_host(workspace);
  auto state = invoke(driver(), "state");
  ASSERT_TRUE(state && state->value) << (state ? state->rejection->dump() : state.error());
  EXPECT_EQ((*state->value)["workspace"], workspace.string());
  EXPECT_EQ((*state->value)["runtime"]["protectedLaunch"], true);

  // 3. The sidebar's language picker switches the whole page, and back.
  wait_for("return document.querySelectorAll('#language button').length === 3;");
  click("#language button[data-lang=en]");
  wait_for(
      "return document.querySelector('#nav button[data-section=home]').textContent === 'Home';");
  EXPECT_EQ(text_of("#collapse .collapse-label"), "‹ Collapse sidebar");
  EXPECT_EQ(page("return document.documentElement.lang;"), "en");
  click("#language button[data-lang=zh]");
  wait_for(
      "return document.querySelector('#nav button[data-section=home]').textContent === '首页';");
  EXPECT_EQ(page("return localStorage.getItem('quorl.language');"), "zh");

  // 4. Leave through the account box without unbinding: the volume is locked, the account
  // signed out and the client restarts, so the driven page goes away.
  wait_for(
      "const b = document.querySelector('#velun-account button'); "
      "return b !== null && b.textContent === '切换账号';");
  const auto before_leave = processes_marked_with(world_.marker());
  click("#velun-account button");
  const bool page_gone = eventually([&] { return !driver().execute("return 1;"); }, 60s);
  ASSERT_TRUE(page_gone) << "the page stayed after leaving: " << text_of("#velun-account")
                         << world_.logs();
  EXPECT_TRUE(eventually(
      [&] {
        for (pid_t pid : processes_marked_with(world_.marker()))
          if (std::find(before_leave.begin(), before_leave.end(), pid) == before_leave.end() &&
              command_line_of(pid).find("WebKitWebProcess") != std::string::npos)
            return true;
        return false;
      },
      60s))
      << "the client did not open a new web view after leaving";
  EXPECT_TRUE(mounts_under(world_.root()).empty()) << "the volume is still mounted";
  EXPECT_TRUE(eventually([&] { return world_.workspace_parties().empty(); }, 30s))
      << "still running after the workspace was locked:\n"
      << world_.workspace_parties();
  const auto requests = world_.account_requests();
  EXPECT_TRUE(requests.contains("POST /api/v1/client-session/quorl/logout 200"))
      << "no sign-out after leaving" << world_.logs();
  EXPECT_FALSE(requests.contains("DELETE")) << "leaving without unbinding removed the binding";

  // 5. Back on the vault page, in a new client: sign in again; a wrong password shows its
  // message and keeps the input; the same password as before opens the same volume. Under
  // WebDriver the web view's storage does not outlive the client here (its IndexedDB stays in
  // memory), so this client's device key is new and the page binds it again.
  auto closed = world_.close_client();
  ASSERT_TRUE(closed) << closed.error();
  auto reopened = world_.open_client();
  ASSERT_TRUE(reopened) << reopened.error();
  ASSERT_EQ(driver().current_url().value_or(""), "quorl://localhost/vault.html");
  sign_in_by_clicking();
  type("#password", "not the password");
  click("#bind");
  wait_for(
      "return document.getElementById('status').textContent !== '' && "
      "!document.getElementById('bind').disabled;");
  EXPECT_EQ(text_of("#status"), "无法打开加密工作区，请核对本机工作区密码及磁盘空间");
  EXPECT_EQ(page("return document.getElementById('password').value;"), "not the password");
  EXPECT_EQ(driver().current_url().value_or(""), "quorl://localhost/vault.html");
  EXPECT_TRUE(mounts_under(world_.root()).empty()) << "a wrong password attached the volume";

  auto cleared = driver().clear("#password");
  ASSERT_TRUE(cleared) << cleared.error();
  type("#password", kPassword);
  click("#bind");
  expect_workspace_page();
  EXPECT_EQ(text_of("#nav button[data-section=home]"), "首页");
  const auto again = mounts_under(world_.volumes());
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again.front().point, mounted.front().point) << "the same account's volume";
}

TEST_F(RoadE2E, SignInCanBeCancelledAndThePasswordFieldStopsAt256Characters) {
  // The browser opens nothing: the sign-in waits until the user cancels it.
  world_.set_browser_mode("nothing");
  wait_for(
      "return !document.getElementById('login').hidden && "
      "!document.getElementById('login').disabled;");
  click("#register");
  wait_for("return !document.getElementById('cancel-login').hidden;");
  EXPECT_EQ(text_of("#status"), "请在浏览器完成登录或注册");
  EXPECT_EQ(page("return document.getElementById('login').disabled;"), true);
  click("#cancel-login");
  wait_for(
      "return document.getElementById('cancel-login').hidden && "
      "!document.getElementById('login').disabled;");
  EXPECT_EQ(text_of("#status"), "已取消登录");

  world_.set_browser_mode("normal");
  sign_in_by_clicking();
  type("#password", std::string(257, 'x'));
  EXPECT_EQ(page("return document.getElementById('password').value.length;"), 256);
}

}  // namespace
}  // namespace quorl::e2e
