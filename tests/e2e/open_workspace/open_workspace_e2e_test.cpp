// The real client with its workspace open, and what comes at it from outside: a hang-up to its
// whole process group (a closed terminal), a termination signal (a session manager, kill), a
// core program that never ends. The workspace is opened the way the pages open it, with every
// outside party its real stand-in.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "harness/device_proof.h"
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

void write_text(const fs::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

void write_program(const fs::path& path, std::string_view text) {
  write_text(path, text);
  fs::permissions(path, fs::perms::owner_all);
}

template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

class OpenWorkspaceE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(sandbox_.root().empty()) << "no private folder for the test";
    fs::create_directories(home());
    fs::create_directories(opener_dir());
    // The build's browser opener, "xdg-open" on the search path, is the stand-in browser.
    write_program(opener_dir() / "xdg-open",
                  "#!/bin/sh\nexec '" + kBrowser.string() + "' \"$@\"\n");
    // The client leads a process group of its own, as one started from a terminal does.
    write_program(launcher(), "#!/bin/sh\nexec setsid '" + kClient.string() + "' \"$@\"\n");
    // The core program, except that its "node" commands never end.
    write_program(core_program(),
                  "#!/bin/sh\nif [ \"$1\" = node ]; then exec sleep 3600; fi\nexec '" +
                      (kClient.parent_path() / "bin" / "quorl").string() + "' \"$@\"\n");
    write_text(control_host_file(),
               json{{"log", (sandbox_.root() / "control.log").string()}}.dump());

    auto port = std::stoi(std::string(kAccountOrigin.substr(kAccountOrigin.rfind(':') + 1)));
    auto account = AccountServiceStandin::start({.program = kAccountService,
                                                 .port = port,
                                                 .request_log = sandbox_.root() / "account.log",
                                                 .data_file = sandbox_.root() / "accounts.json",
                                                 .output = sandbox_.root() / "account.out"});
    ASSERT_TRUE(account) << account.error();
    account_ = std::move(*account);

    auto driver = WebDriver::start(
        {.binary = launcher(), .env = client_env(), .driver_log = sandbox_.driver_log()});
    ASSERT_TRUE(driver) << driver.error();
    driver_ = std::move(*driver);
    auto ready = wait_for_page_api(*driver_);
    ASSERT_TRUE(ready) << ready.error() << "\n" << read_file(sandbox_.driver_log());
  }

  void TearDown() override {
    driver_.reset();
    end_marked_processes(marker(), 15s);
    for (const auto& mount : mounts_under(sandbox_.root()))
      EXPECT_TRUE(force_unmount(mount.point)) << "cannot detach " << mount.point;
    account_.reset();
  }

  fs::path home() const { return sandbox_.root() / "home"; }
  fs::path opener_dir() const { return sandbox_.root() / "opener"; }
  fs::path launcher() const { return sandbox_.root() / "launch-client"; }
  fs::path core_program() const { return sandbox_.root() / "quorl"; }
  fs::path control_host_file() const { return sandbox_.root() / "control-host.json"; }
  fs::path disk_image_log() const { return sandbox_.root() / "disk-image.log"; }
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
    env["QUORL_DISK_IMAGE_LOG"] = disk_image_log().string();
    env["QUORL_CORE"] = core_program().string();
    env[std::string(kMarkerVariable)] = sandbox_.root().string();
    return env;
  }

  Result<json> call(std::string_view command, json args = json::object()) {
    auto outcome = invoke(*driver_, command, std::move(args));
    if (!outcome) return fail(std::string(command) + ": " + outcome.error());
    if (outcome->rejection) return fail(std::string(command) + ": " + outcome->rejection->dump());
    return *outcome->value;
  }

  // Signs in, proves the device and opens the workspace, as the vault page does.
  Status open_workspace() {
    QUORL_TRY(call("account_login", {{"register", false}}));
    auto challenge = call("vault_challenge");
    if (!challenge) return fail(challenge.error());
    auto proof = make_device_proof(*driver_, (*challenge)["message"].get<std::string>());
    if (!proof) return fail(proof.error());
    QUORL_TRY(call("vault_open", {{"proof", *proof}, {"enroll", true}, {"password", kPassword}}));
    if (mounts_under(volumes()).size() != 1) return fail("no volume mounted under the home");
    return {};
  }

  // The first marked process whose command line holds `text`.
  std::optional<pid_t> marked_process(std::string_view text) const {
    for (pid_t pid : processes_marked_with(marker()))
      if (command_line_of(pid).find(text) != std::string::npos) return pid;
    return std::nullopt;
  }
  std::optional<pid_t> client_pid() const {
    for (pid_t pid : processes_marked_with(marker())) {
      std::error_code error;
      if (fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error) == kClient) return pid;
    }
    return std::nullopt;
  }
  // The lock-protection process, known by the detach command of its script.
  std::optional<pid_t> lock_protection_pid() const { return marked_process("detach -quiet"); }

  // The parent of every "detach" run of the disk-image tool, in order.
  std::vector<pid_t> detach_parents() const {
    std::vector<pid_t> parents;
    std::istringstream log(read_file(disk_image_log()));
    for (std::string line; std::getline(log, line);) {
      auto entry = json::parse(line, nullptr, false);
      if (entry.is_object() && entry["argv"].is_array() && !entry["argv"].empty() &&
          entry["argv"][0] == "detach")
        parents.push_back(entry.value("ppid", 0));
    }
    return parents;
  }

  std::string logs() const {
    return "\n--- disk-image tool\n" + read_file(disk_image_log()) + "--- driver and client\n" +
           read_file(sandbox_.driver_log());
  }

  ClientSandbox sandbox_;
  std::unique_ptr<AccountServiceStandin> account_;
  std::unique_ptr<WebDriver> driver_;
};

TEST_F(OpenWorkspaceE2E, HangUpToTheClientsProcessGroupLeavesNoVolumeAttached) {
  auto opened = open_workspace();
  ASSERT_TRUE(opened) << opened.error() << logs();
  auto client = client_pid();
  ASSERT_TRUE(client) << "the client's process was not found";
  ASSERT_EQ(::getpgid(*client), *client) << "the client leads its own process group";

  ASSERT_EQ(::kill(-*client, SIGHUP), 0);
  EXPECT_TRUE(eventually([&] { return mounts_under(volumes()).empty(); }, kWaitLimit))
      << "the volume stayed attached" << logs();
}

TEST_F(OpenWorkspaceE2E, TerminationSignalClosesTheWorkspaceInOrder) {
  auto opened = open_workspace();
  ASSERT_TRUE(opened) << opened.error() << logs();
  auto client = client_pid();
  ASSERT_TRUE(client) << "the client's process was not found";
  auto protection = lock_protection_pid();
  ASSERT_TRUE(protection) << "no lock-protection process runs";

  ASSERT_EQ(::kill(*client, SIGTERM), 0);
  EXPECT_TRUE(eventually([&] { return !client_pid() && !lock_protection_pid(); }, kWaitLimit))
      << "the client or its lock protection still runs" << logs();
  EXPECT_TRUE(mounts_under(volumes()).empty()) << "the volume stayed attached" << logs();
  // The client detached the volume itself and then told the lock-protection process that the
  // close was orderly, so that process ended without a detach of its own.
  EXPECT_EQ(detach_parents(), std::vector<pid_t>{*client}) << logs();
}

TEST_F(OpenWorkspaceE2E, CoreProgramThatNeverEndsLeavesTheWindowAnsweringAndClosable) {
  auto opened = open_workspace();
  ASSERT_TRUE(opened) << opened.error() << logs();
  // A synchronous command whose core program never ends, and one queued behind it.
  ASSERT_TRUE(driver_->execute(
      R"(
    window.outcomes = {};
    const settle = (name) => window.__QUORL__.invoke(name, arguments[0][name]).then(
        (value) => { window.outcomes[name] = {value}; },
        (rejection) => { window.outcomes[name] = {rejection}; });
    settle('node_remove');
    settle('vault_has_notice');
  )",
      json::array({{{"node_remove", {{"id", "n1"}}}, {"vault_has_notice", json::object()}}})));
  ASSERT_TRUE(eventually([&] { return marked_process("sleep 3600").has_value(); }, kWaitLimit))
      << "the core program was not started" << logs();

  // The page still runs and asynchronous commands still answer, the core program's own
  // report among them.
  auto state = call("state");
  ASSERT_TRUE(state) << state.error() << logs();
  EXPECT_TRUE(state->contains("workspace")) << state->dump();
  auto outcomes = driver_->execute("return window.outcomes;");
  ASSERT_TRUE(outcomes) << outcomes.error();
  EXPECT_EQ(*outcomes, json::object()) << "synchronous commands keep their order";

  // Closing the window still ends the client.
  ASSERT_TRUE(driver_->end_session());
  EXPECT_TRUE(eventually([&] { return !client_pid(); }, kWaitLimit))
      << "the client did not end after its window closed" << logs();
}

}  // namespace
}  // namespace quorl::e2e
