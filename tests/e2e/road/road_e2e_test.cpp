// The client's main road, end to end: sign in through the browser, open the encrypted
// workspace with a device proof made in the page, see the project-memory service and the core
// program work inside it, then leave and watch the client lock the volume and restart. Every
// outside party is its real stand-in: the account service on the build's account origin, the
// browser (run as "xdg-open"), the disk-image tool on gocryptfs, the core program, the control
// library and the memory service.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "harness/device_proof.h"
#include "harness/page_calls.h"
#include "harness/webdriver.h"
#include "road/account_service_standin.h"
#include "road/marked_processes.h"
#include "road/mount_table.h"
#include "store.h"  // the account-service stand-in's test account

namespace quorl::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const fs::path kClient = QUORL_CLIENT_BINARY;
const fs::path kAccountService = QUORL_ACCOUNT_SERVICE;
const fs::path kBrowser = QUORL_BROWSER;
constexpr std::string_view kAccountOrigin = QUORL_ACCOUNT_ORIGIN;

constexpr std::string_view kPassword = "correct horse battery";
// How the account service lists a device of this platform among the account's bindings.
constexpr std::string_view kDeviceName = "Quorl · Linux";
constexpr std::string_view kMarkerVariable = "QUORL_E2E_ROAD_SANDBOX";

int origin_port(std::string_view origin) {
  return std::stoi(std::string(origin.substr(origin.rfind(':') + 1)));
}

void write_text(const fs::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The memory service's lock state as the stand-in keeps it for a workspace without an app lock.
const json kLockState = {
    {"enabled", false}, {"idleMinutes", 0}, {"locked", false}, {"retryAfter", nullptr}};

// The stand-in answers "appLockState" with its state; this scenario has it announce the state as
// a "lock" event first, as a service does when a client asks for the state at unlock.
json memory_scenario() {
  const json event = {{"event", "lock"}, {"payload", kLockState}};
  const std::string reply = R"({"id":{id},"result":)" + kLockState.dump() + "}";
  return {{"methods", {{"appLockState", {{"lines", {event.dump(), reply}}}}}}};
}

// Calls a command and answers the settled value as the page received it, as JSON text: the
// member order of an object shows.
constexpr std::string_view kInvokeAsText = R"(
  const [name, args, done] = arguments;
  window.__QUORL__.invoke(name, args).then(
      (value) => done({text: JSON.stringify(value === undefined ? null : value)}),
      (rejection) => done({rejection}));
)";

// Polls `condition` until it holds or `limit` has passed; answers whether it came to hold.
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

class RoadE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(sandbox_.root().empty()) << "no private folder for the test";
    fs::create_directories(home());
    fs::create_directories(opener_dir());
    write_opener();
    write_control_host(std::nullopt);
    write_text(memory_scenario_file(), memory_scenario().dump());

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
    // Ending the session closes the client's window, and the client ends through its exit
    // event. Whatever of this test still runs after that is ended, and whatever is still
    // mounted under its folder is detached, so nothing outlives the test, also on failure.
    driver_.reset();
    (void)eventually([&] { return mounts_under(sandbox_.root()).empty() || !client_pid(); },
                     kWaitLimit);
    end_marked_processes(marker(), 15s);
    for (const auto& mount : mounts_under(sandbox_.root()))
      EXPECT_TRUE(force_unmount(mount.point)) << "cannot detach " << mount.point;
    account_.reset();
  }

  // The origin's port is fixed by the build, and the system may have lent it to some other
  // program for a moment: a few attempts ride that out.
  Result<std::unique_ptr<AccountServiceStandin>> start_account_service() const {
    Result<std::unique_ptr<AccountServiceStandin>> started = fail("not started");
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
      if (attempt > 0) std::this_thread::sleep_for(500ms);
      started = AccountServiceStandin::start({.program = kAccountService,
                                              .port = origin_port(kAccountOrigin),
                                              .request_log = account_log(),
                                              .data_file = sandbox_.root() / "accounts.json",
                                              .output = sandbox_.root() / "account.out"});
    }
    return started;
  }

  fs::path home() const { return sandbox_.root() / "home"; }
  fs::path opener_dir() const { return sandbox_.root() / "opener"; }
  fs::path control_host_file() const { return sandbox_.root() / "control-host.json"; }
  fs::path memory_scenario_file() const { return sandbox_.root() / "memory-scenario.json"; }
  fs::path account_log() const { return sandbox_.root() / "account-requests.log"; }
  fs::path browser_log() const { return sandbox_.root() / "browser.log"; }
  fs::path control_log() const { return sandbox_.root() / "control-requests.log"; }
  fs::path volumes() const { return home() / ".quorl-volumes"; }
  std::string marker() const {
    return std::string(kMarkerVariable) + "=" + sandbox_.root().string();
  }

  std::map<std::string, std::string> client_env() const {
    auto env = sandbox_.env();
    const char* path = std::getenv("PATH");
    env["PATH"] = opener_dir().string() + ":" + (path ? path : "/usr/bin:/bin");
    env["HOME"] = home().string();
    env["QUORL_CONTROL_HOST"] = control_host_file().string();
    env["QUORL_MEMORY_STANDIN_CONTROL"] = memory_scenario_file().string();
    env["QUORL_BROWSER_LOG"] = browser_log().string();
    env[std::string(kMarkerVariable)] = sandbox_.root().string();
    return env;
  }

  // The build's browser opener is "xdg-open" found on the search path: here it is the stand-in
  // browser, which signs in with the stand-in's test account and calls the loopback address.
  void write_opener() const {
    const auto opener = opener_dir() / "xdg-open";
    write_text(opener, "#!/bin/sh\nexec '" + kBrowser.string() + "' \"$@\"\n");
    fs::permissions(opener, fs::perms::owner_all);
  }

  // The control host reports the workspace it is bound to only once it is told one.
  void write_control_host(const std::optional<fs::path>& workspace) const {
    json settings = {{"log", control_log().string()}};
    if (workspace) settings["workspacePath"] = workspace->string();
    write_text(control_host_file(), settings.dump());
  }

  // What the outside parties saw, for the failure messages.
  std::string logs() const {
    return "\n--- account service\n" + read_file(account_log()) + "--- browser\n" +
           read_file(browser_log()) + "--- control host\n" + read_file(control_log()) +
           "--- driver and client\n" + read_file(sandbox_.driver_log());
  }

  json page(std::string_view script, json args = json::array()) {
    auto value = driver_->execute(script, std::move(args));
    EXPECT_TRUE(value) << script << ": " << value.error();
    return value ? *value : json();
  }

  // The settled value as JSON text, or the rejection's message as a failure.
  Result<std::string> call_as_text(std::string_view command, json args) {
    auto settled = driver_->execute_async(kInvokeAsText, json::array({command, std::move(args)}));
    if (!settled) return fail(std::string(command) + ": " + settled.error());
    if (settled->contains("rejection"))
      return fail(std::string(command) + " was refused: " + (*settled)["rejection"].dump());
    return (*settled)["text"].get<std::string>();
  }

  Result<json> call(std::string_view command, json args = json::object()) {
    auto text = call_as_text(command, std::move(args));
    if (!text) return std::unexpected(text.error());
    return json::parse(*text);
  }

  // The client's own process among what this test started.
  std::optional<pid_t> client_pid() const {
    for (pid_t pid : processes_marked_with(marker())) {
      std::error_code error;
      if (fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error) == kClient) return pid;
    }
    return std::nullopt;
  }

  // vault_leave answers only when it fails; on success the page goes away with the old image
  // and the driver loses its session.
  Status wait_for_session_end() {
    const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    while (std::chrono::steady_clock::now() < deadline) {
      auto outcome = driver_->execute("return window.leaveOutcome ?? null;");
      if (!outcome) return {};
      if (!outcome->is_null()) return fail("vault_leave answered " + outcome->dump());
      std::this_thread::sleep_for(50ms);
    }
    return fail("vault_leave neither answered nor restarted the client");
  }

  // The re-executed client builds its window again: a web process that did not run before.
  bool new_web_process_runs(const std::vector<pid_t>& before) const {
    for (pid_t pid : processes_marked_with(marker()))
      if (std::find(before.begin(), before.end(), pid) == before.end() &&
          command_line_of(pid).find("WebKitWebProcess") != std::string::npos)
        return true;
    return false;
  }

  // The command lines of what works inside the volume and is still running: the memory
  // service, the volume's file system, the lock protection (known by its detach command).
  std::string workspace_parties() const {
    std::string running;
    for (pid_t pid : processes_marked_with(marker())) {
      const auto command = command_line_of(pid);
      for (const char* party : {"Recallory", "gocryptfs", "detach -quiet"})
        if (command.find(party) != std::string::npos) running += command + "\n";
    }
    return running;
  }

  // The account service's request log as "METHOD path status" lines.
  std::string account_requests() const {
    std::string lines;
    std::istringstream log(read_file(account_log()));
    for (std::string line; std::getline(log, line);) {
      auto entry = json::parse(line, nullptr, false);
      if (entry.is_discarded()) continue;
      lines += entry.value("method", "") + " " + entry.value("path", "") + " " +
               std::to_string(entry.value("status", 0)) + "\n";
    }
    return lines;
  }

  ClientSandbox sandbox_;
  std::unique_ptr<AccountServiceStandin> account_;
  std::unique_ptr<WebDriver> driver_;
};

TEST_F(RoadE2E, SignInOpenTheWorkspaceWorkInsideItAndLeave) {
  // 1. Sign-in through the browser answers the profile, members in their fixed order.
  auto profile = call_as_text("account_login", {{"register", false}});
  ASSERT_TRUE(profile) << profile.error() << logs();
  const auto expected_profile = nlohmann::ordered_json{{"sub", standin::kTestSub},
                                                       {"displayName", standin::kTestDisplayName},
                                                       {"email", standin::kTestEmail}};
  EXPECT_EQ(*profile, expected_profile.dump()) << "account_login";

  // 2. The binding challenge, signed in the page with a new device key.
  auto challenge = call("vault_challenge");
  ASSERT_TRUE(challenge) << challenge.error() << logs();
  ASSERT_TRUE(challenge->is_object() && (*challenge)["message"].is_string())
      << "vault_challenge answered " << challenge->dump();
  const auto message = (*challenge)["message"].get<std::string>();
  EXPECT_TRUE(std::regex_match(message, std::regex(R"(quorl-device-bind-v1\.[A-Za-z0-9_-]{43})")))
      << message;
  auto proof = make_device_proof(*driver_, message);
  ASSERT_TRUE(proof) << proof.error();

  // 3. Opening the workspace binds this device, attaches the volume and starts the memory
  // service, whose lock announcement reaches the listener registered before.
  page(R"(
    window.memoryLocks = [];
    window.__QUORL__.listen('memory-lock', (payload) => window.memoryLocks.push(payload));
  )");
  auto opened = call("vault_open", {{"proof", *proof}, {"enroll", true}, {"password", kPassword}});
  ASSERT_TRUE(opened) << opened.error() << logs();
  EXPECT_EQ(*opened, json(nullptr)) << "vault_open";
  // The service keeps the binding as the client presented it: the page's key, this platform's
  // device name.
  const auto accounts = json::parse(read_file(sandbox_.root() / "accounts.json"), nullptr, false);
  ASSERT_TRUE(accounts.is_object()) << "the account service kept no data";
  ASSERT_EQ(accounts["bindings"].size(), 1u) << accounts.dump();
  const auto& binding = accounts["bindings"][0];
  EXPECT_EQ(binding["sub"], standin::kTestSub);
  EXPECT_EQ(binding["publicKey"], (*proof)["publicKey"]);
  EXPECT_EQ(binding["name"], kDeviceName);

  auto locked_heard = driver_->wait_until("return window.memoryLocks.length > 0;");
  EXPECT_TRUE(locked_heard) << "no \"memory-lock\" event: " << locked_heard.error();
  EXPECT_EQ(page("return window.memoryLocks;"), json::array({kLockState}));

  const auto mounted = mounts_under(volumes());
  ASSERT_EQ(mounted.size(), 1u) << "one volume mounted under " << volumes();
  EXPECT_EQ(mounted.front().type, "fuse.gocryptfs");
  EXPECT_EQ(mounted.front().point.parent_path(), volumes() / "com.velun.quorl");
  const auto workspace = mounted.front().point / "Workspace";

  // 4. The report of the core program run inside the volume, with the client's members; the
  // control host, now bound to the same workspace, makes protected launching available.
  write_control_host(workspace);
  auto state = call("state");
  ASSERT_TRUE(state) << state.error() << logs();
  EXPECT_EQ((*state)["workspace"], workspace.string()) << "the core program's workspace";
  for (const char* member : {"version", "nodes", "environments", "platforms", "channels"})
    EXPECT_TRUE(state->contains(member)) << "the core program's report lacks " << member;
  EXPECT_EQ((*state)["core"], (kClient.parent_path() / "bin" / "quorl").string());
  EXPECT_EQ((*state)["sessions"], json::object());
  const auto& runtime = (*state)["runtime"];
  EXPECT_EQ(runtime["protectionSetup"], true);
  EXPECT_EQ(runtime["nativeControl"], true);
  EXPECT_EQ(runtime["protectedLaunch"], true);
  EXPECT_EQ(runtime["unavailableReason"], nullptr);

  // 5. Leaving without unbinding locks the volume, signs out and restarts the client: the
  // session's page goes away with the old image, and the same process runs a new one.
  const auto before_leave = processes_marked_with(marker());
  const auto client = client_pid();
  ASSERT_TRUE(client) << "the client's process was not found";
  page(R"(
    window.__QUORL__.invoke('vault_leave', {unbind: false}).then(
        (value) => { window.leaveOutcome = {value}; },
        (rejection) => { window.leaveOutcome = {rejection}; });
  )");
  auto session_ended = wait_for_session_end();
  ASSERT_TRUE(session_ended) << session_ended.error() << logs();
  EXPECT_TRUE(eventually([&] { return new_web_process_runs(before_leave); }, kWaitLimit))
      << "the client did not open a new web view after leaving";
  EXPECT_EQ(client_pid(), client) << "the restart re-executes the same process";

  EXPECT_TRUE(mounts_under(sandbox_.root()).empty()) << "the volume is still mounted";
  // The file system's daemon ends a moment after its volume was detached.
  EXPECT_TRUE(eventually([&] { return workspace_parties().empty(); }, kWaitLimit))
      << "still running after the workspace was locked:\n"
      << workspace_parties();
  const auto requests = account_requests();
  EXPECT_TRUE(requests.contains("POST /api/v1/client-session/quorl/logout 200"))
      << "no sign-out after leaving" << logs();
  EXPECT_FALSE(requests.contains("DELETE")) << "leaving without unbinding removed the binding";
}

}  // namespace
}  // namespace quorl::e2e
