// The environments section of the workspace page in the real client: an environment is started
// and stopped by clicking, and the page follows the run's phases as the "session" events arrive.
// The control host holds the run between its reservation and its start until the test lets it
// go, so the starting phase is seen for certain. Every outside party is its real stand-in.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "harness/page_calls.h"
#include "harness/webdriver.h"
#include "road/account_service_standin.h"
#include "road/marked_processes.h"
#include "road/mount_table.h"

namespace quorl::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const fs::path kClient = QUORL_CLIENT_BINARY;
const fs::path kAccountService = QUORL_ACCOUNT_SERVICE;
const fs::path kBrowser = QUORL_BROWSER;
constexpr std::string_view kAccountOrigin = QUORL_ACCOUNT_ORIGIN;
constexpr std::string_view kPassword = "correct horse battery";
constexpr std::string_view kMarkerVariable = "QUORL_E2E_WORKSPACE_SANDBOX";

int origin_port(std::string_view origin) {
  return std::stoi(std::string(origin.substr(origin.rfind(':') + 1)));
}

void write_text(const fs::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The device proof as the vault page makes it: an Ed25519 key in WebCrypto signs the challenge.
constexpr std::string_view kMakeDeviceProof = R"(
  const [message, done] = arguments;
  const base64 = (buffer) => btoa(String.fromCharCode(...new Uint8Array(buffer)));
  (async () => {
    const pair = await crypto.subtle.generateKey({name: 'Ed25519'}, false, ['sign', 'verify']);
    const signature = await crypto.subtle.sign(
        {name: 'Ed25519'}, pair.privateKey, new TextEncoder().encode(message));
    const publicKey = await crypto.subtle.exportKey('spki', pair.publicKey);
    return {message, publicKey: base64(publicKey), signature: base64(signature)};
  })().then((proof) => done({proof}), (error) => done({error: String(error)}));
)";

// What the page shows of one environment: its row's badge and action, and the detail card's
// action, launch-check count and check badges.
constexpr std::string_view kShown = R"(
  const [id] = arguments;
  const row = document.querySelector(`tr[data-env-row="${id}"]`);
  const detail = document.querySelector('.env-detail');
  const text = (element) => element ? element.textContent.trim() : null;
  return {
    badge: text(row && row.querySelector('.badge')),
    rowAction: text(row && row.querySelector('[data-action="env-launch"]')),
    action: text(detail && detail.querySelector('[data-action="env-launch"]')),
    stop: text(detail && detail.querySelector('[data-action="env-stop"]')),
    count: text(detail && detail.querySelector('.checks-count')),
    head: text(detail && detail.querySelector('.checks-head strong')),
    checks: detail ? [...detail.querySelectorAll('.checks-rows .badge')].map(text) : [],
    bar: text(document.getElementById('banner')),
  };
)";

template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

class EnvironmentsE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(sandbox_.root().empty()) << "no private folder for the test";
    fs::create_directories(home());
    fs::create_directories(opener_dir());
    write_opener();
    write_control_host(json::object());
    ASSERT_EQ(mkfifo(start_gate().c_str(), 0600), 0) << "cannot make the start gate";

    auto account = start_account_service();
    ASSERT_TRUE(account) << account.error();
    account_ = std::move(*account);
    auto driver = WebDriver::start(
        {.binary = kClient, .env = client_env(), .driver_log = sandbox_.driver_log()});
    ASSERT_TRUE(driver) << driver.error();
    driver_ = std::move(*driver);
    auto ready = wait_for_page_api(*driver_);
    ASSERT_TRUE(ready) << ready.error() << "\n" << read_file(sandbox_.driver_log());
  }

  void TearDown() override {
    release_start_gate(1s);
    driver_.reset();
    (void)eventually([&] { return mounts_under(sandbox_.root()).empty(); }, 30s);
    end_marked_processes(marker(), 15s);
    for (const auto& mount : mounts_under(sandbox_.root()))
      EXPECT_TRUE(force_unmount(mount.point)) << "cannot detach " << mount.point;
    account_.reset();
  }

  Result<std::unique_ptr<AccountServiceStandin>> start_account_service() const {
    Result<std::unique_ptr<AccountServiceStandin>> started = fail("not started");
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
      if (attempt > 0) std::this_thread::sleep_for(500ms);
      started = AccountServiceStandin::start({.program = kAccountService,
                                              .port = origin_port(kAccountOrigin),
                                              .request_log = sandbox_.root() / "account.log",
                                              .data_file = sandbox_.root() / "accounts.json",
                                              .output = sandbox_.root() / "account.out"});
    }
    return started;
  }

  fs::path home() const { return sandbox_.root() / "home"; }
  fs::path opener_dir() const { return sandbox_.root() / "opener"; }
  fs::path control_host_file() const { return sandbox_.root() / "control-host.json"; }
  fs::path control_log() const { return sandbox_.root() / "control-requests.log"; }
  fs::path start_gate() const { return sandbox_.root() / "start-gate"; }
  std::string marker() const {
    return std::string(kMarkerVariable) + "=" + sandbox_.root().string();
  }

  std::map<std::string, std::string> client_env() const {
    auto env = sandbox_.env();
    const char* path = std::getenv("PATH");
    env["PATH"] = opener_dir().string() + ":" + (path ? path : "/usr/bin:/bin");
    env["HOME"] = home().string();
    env["QUORL_CONTROL_HOST"] = control_host_file().string();
    env[std::string(kMarkerVariable)] = sandbox_.root().string();
    return env;
  }

  void write_opener() const {
    const auto opener = opener_dir() / "xdg-open";
    write_text(opener, "#!/bin/sh\nexec '" + kBrowser.string() + "' \"$@\"\n");
    fs::permissions(opener, fs::perms::owner_all);
  }

  // The control host, with the members of `settings` and its request log.
  void write_control_host(json settings) const {
    settings["log"] = control_log().string();
    write_text(control_host_file(), settings.dump());
  }

  // Lets a start that the host holds at its gate go on: opening the gate for writing succeeds
  // only once the host waits at it, and closing it releases the host.
  bool release_start_gate(std::chrono::milliseconds limit) const {
    int fd = -1;
    const bool opened = eventually(
        [&] { return (fd = open(start_gate().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; },
        limit);
    if (opened) close(fd);
    return opened;
  }

  Result<json> call(std::string_view command, json args = json::object()) {
    auto outcome = invoke(*driver_, command, std::move(args));
    if (!outcome) return std::unexpected(outcome.error());
    if (outcome->rejection)
      return fail(std::string(command) + " was refused: " + outcome->rejection->dump());
    return *outcome->value;
  }

  // Signs in through the browser stand-in and opens the workspace as the vault page does;
  // answers the volume's workspace folder.
  Result<fs::path> open_workspace() {
    if (auto profile = call("account_login", {{"register", false}}); !profile)
      return std::unexpected(profile.error());
    auto challenge = call("vault_challenge");
    if (!challenge) return std::unexpected(challenge.error());
    auto proof = driver_->execute_async(kMakeDeviceProof, json::array({(*challenge)["message"]}));
    if (!proof) return std::unexpected(proof.error());
    if (!proof->contains("proof")) return fail("no device proof: " + proof->dump());
    auto opened = call("vault_open",
                       {{"proof", (*proof)["proof"]}, {"enroll", true}, {"password", kPassword}});
    if (!opened) return std::unexpected(opened.error());
    const auto mounted = mounts_under(home() / ".quorl-volumes");
    if (mounted.size() != 1) return fail("the workspace volume is not mounted");
    return mounted.front().point / "Workspace";
  }

  // The identifier that a core-program answer reports after `label` ("节点编号 ", "环境编号 ").
  static std::string identifier_after(const json& answer, const std::string& label) {
    std::smatch found;
    const std::string text = answer.is_string() ? answer.get<std::string>() : "";
    if (!std::regex_search(text, found, std::regex(label + "([0-9a-f-]{36})"))) return "";
    return found[1];
  }

  json shown(const std::string& environment) {
    auto value = driver_->execute(kShown, json::array({environment}));
    return value ? *value : json{{"error", value.error()}};
  }

  // Waits until what the page shows of the environment has the members of `expected`.
  bool shows(const std::string& environment, const json& expected,
             std::chrono::milliseconds limit = 30s) {
    return eventually(
        [&] {
          const auto now = shown(environment);
          for (const auto& [key, value] : expected.items())
            if (now.value(key, json()) != value) return false;
          return true;
        },
        limit);
  }

  // The host's requests that act on the environment's runs, in order (status requests left out).
  std::vector<std::string> host_actions(const std::string& environment) const {
    std::vector<std::string> operations;
    std::istringstream log(read_file(control_log()));
    for (std::string line; std::getline(log, line);) {
      auto request = json::parse(line, nullptr, false);
      if (!request.is_object() || request.value("environmentID", "") != environment) continue;
      if (auto operation = request.value("operation", ""); operation != "status")
        operations.push_back(operation);
    }
    return operations;
  }

  ClientSandbox sandbox_;
  std::unique_ptr<AccountServiceStandin> account_;
  std::unique_ptr<WebDriver> driver_;
};

TEST_F(EnvironmentsE2E, ARunStartedAndStoppedByClickingShowsItsPhases) {
  auto workspace = open_workspace();
  ASSERT_TRUE(workspace) << workspace.error() << "\n" << read_file(sandbox_.driver_log());
  // The host is bound to this workspace and ready; it holds every start at the gate.
  write_control_host(
      {{"workspacePath", workspace->string()},
       {"faults", json::array({{{"operation", "start"}, {"gate", start_gate().string()}}})}});

  auto node = call("node_add", {{"name", "US exit"},
                                {"region", "us"},
                                {"kind", "socks5"},
                                {"host", "127.0.0.1"},
                                {"port", "1080"},
                                {"username", ""},
                                {"password", ""}});
  ASSERT_TRUE(node) << node.error();
  const auto node_id = identifier_after(*node, "节点编号 ");
  ASSERT_FALSE(node_id.empty()) << node->dump();
  auto environment = call("env_add", {{"name", "Shop US"},
                                      {"region", "us"},
                                      {"node", node_id},
                                      {"locale", "en-US"},
                                      {"window", "1280x820"},
                                      {"scale", "system"},
                                      {"color", "system"}});
  ASSERT_TRUE(environment) << environment.error();
  const auto id = identifier_after(*environment, "环境编号 ");
  ASSERT_FALSE(id.empty()) << environment->dump();

  // The workspace page, in Chinese, on the environments section.
  ASSERT_TRUE(driver_->execute(R"(
    localStorage.setItem('quorl.language', 'zh');
    window.location.assign('index.html?section=environments');
  )"));
  ASSERT_TRUE(shows(id, {{"badge", "未启动"}, {"rowAction", "启动"}, {"action", "启动"}}))
      << shown(id).dump();

  // Launching: the run is created and waits at the host's gate, so the page shows it starting.
  auto clicked = driver_->click(".env-table tr[data-env-row] [data-action='env-launch']");
  ASSERT_TRUE(clicked) << clicked.error();
  EXPECT_TRUE(shows(id, {{"badge", "启动中"},
                         {"action", "取消"},
                         {"count", "0/5"},
                         {"head", "启动检查"},
                         {"checks", {"检查中", "待检查", "待检查", "待检查", "待检查"}}}))
      << shown(id).dump();

  // The host starts it: the run is admitted and the page shows it running.
  ASSERT_TRUE(release_start_gate(30s)) << "the host never reached its start";
  EXPECT_TRUE(shows(id, {{"badge", "运行中"},
                         {"action", "显示"},
                         {"stop", "停止"},
                         {"count", "5/5"},
                         {"checks", json(std::vector<std::string>(5, "✓ OK"))}}))
      << shown(id).dump();

  // Stopping: no event comes; the page learns of it from the state it reads next. A stopped
  // run is no longer admitted, so its last stage reads as cancelled.
  clicked = driver_->click(".env-detail [data-action='env-stop']");
  ASSERT_TRUE(clicked) << clicked.error();
  EXPECT_TRUE(shows(id, {{"badge", "已停止"},
                         {"action", "启动"},
                         {"stop", nullptr},
                         {"count", "4/5"},
                         {"checks", {"✓ OK", "✓ OK", "✓ OK", "✓ OK", "已取消"}},
                         {"bar", ""}}))
      << shown(id).dump();
  EXPECT_EQ(host_actions(id), (std::vector<std::string>{"reserve", "start", "stop"}))
      << read_file(control_log());
}

}  // namespace
}  // namespace quorl::e2e
