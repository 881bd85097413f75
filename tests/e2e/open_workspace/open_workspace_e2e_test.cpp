// The real client with its workspace open, and what comes at it from outside: a hang-up to its
// whole process group (a closed terminal), a termination signal (a session manager, kill), also
// one that lands while the workspace is being opened, a core program that never ends, a lock
// protection that is killed. The workspace is opened the way the pages open it, with every
// outside party its real stand-in.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <sstream>

#include "common/workspace_sandbox.h"
#include "harness/device_proof.h"
#include "road/marked_processes.h"
#include "road/mount_table.h"
#include "road/road_world.h"

namespace quorl::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const fs::path kClient = QUORL_CLIENT_BINARY;

class OpenWorkspaceE2E : public ::testing::Test {
 protected:
  void SetUp() override { start_client(); }

  void TearDown() override { sandbox_->close(); }

  // A new sandbox with the client started in it; the previous one, if any, is closed first.
  void start_client() {
    sandbox_.reset();
    sandbox_.emplace(WorkspaceSandbox::Programs{.client = kClient,
                                                .account_service = QUORL_ACCOUNT_SERVICE,
                                                .browser = QUORL_BROWSER,
                                                .account_origin = QUORL_ACCOUNT_ORIGIN});
    ASSERT_FALSE(sandbox_->root().empty()) << "no private folder for the test";
    // The client leads a process group of its own, as one started from a terminal does.
    write_program(launcher(), "#!/bin/sh\nexec setsid '" + kClient.string() + "' \"$@\"\n");
    // The core program, except that its "node" commands never end.
    write_program(core_program(),
                  "#!/bin/sh\nif [ \"$1\" = node ]; then exec sleep 3600; fi\nexec '" +
                      (kClient.parent_path() / "bin" / "quorl").string() + "' \"$@\"\n");
    auto started =
        sandbox_->start(launcher(), {{"QUORL_DISK_IMAGE_LOG", disk_image_log().string()},
                                     {"QUORL_DISK_IMAGE_CONTROL", tool_control().string()},
                                     {"QUORL_CORE", core_program().string()}});
    ASSERT_TRUE(started) << started.error();
  }

  fs::path launcher() const { return sandbox_->root() / "launch-client"; }
  fs::path core_program() const { return sandbox_->root() / "quorl"; }
  fs::path disk_image_log() const { return sandbox_->root() / "disk-image.log"; }
  // The disk-image tool's fault knobs; absent unless a test writes it.
  fs::path tool_control() const { return sandbox_->root() / "disk-image-control.json"; }

  // Signs in and proves the device, then sends "vault_open" without waiting for its answer.
  Status start_opening_workspace() {
    QUORL_TRY(sandbox_->call("account_login", {{"register", false}}));
    auto challenge = QUORL_TRY(sandbox_->call("vault_challenge"));
    auto proof =
        QUORL_TRY(make_device_proof(sandbox_->driver(), challenge["message"].get<std::string>()));
    QUORL_TRY(sandbox_->driver().execute(
        "window.__QUORL__.invoke('vault_open', arguments[0]).catch(() => {});",
        json::array(
            {{{"proof", proof}, {"enroll", true}, {"password", "correct horse battery"}}})));
    return {};
  }

  // Starts opening the workspace with the disk-image tool's knobs `control`, which hold it at
  // some step after its mount; answers the client's process once the volume is mounted.
  Result<pid_t> open_until_mounted(const json& control) {
    write_text(tool_control(), control.dump());
    QUORL_TRY(start_opening_workspace());
    if (!eventually([&] { return !mounts_under(sandbox_->volumes()).empty(); }, kWaitLimit))
      return fail("the volume was not attached");
    auto client = client_pid();
    if (!client) return fail("the client's process was not found");
    return *client;
  }

  // Signs in, proves the device and opens the workspace, as the vault page does.
  Status open_workspace() {
    QUORL_TRY(sandbox_->open_workspace());
    return {};
  }

  // The first marked process whose command line holds `text`.
  std::optional<pid_t> marked_process(std::string_view text) const {
    for (pid_t pid : processes_marked_with(sandbox_->marker()))
      if (command_line_of(pid).find(text) != std::string::npos) return pid;
    return std::nullopt;
  }
  std::optional<pid_t> client_pid() const {
    for (pid_t pid : processes_marked_with(sandbox_->marker())) {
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

  // The client and its lock protection have ended, nothing stays attached, and `client` ran the
  // only detach.
  void expect_ended_having_detached(pid_t client) const {
    EXPECT_TRUE(eventually([&] { return !client_pid() && !lock_protection_pid(); }, kWaitLimit))
        << "the client or its lock protection still runs" << logs();
    EXPECT_TRUE(mounts_under(sandbox_->volumes()).empty())
        << "the volume stayed attached" << logs();
    EXPECT_EQ(detach_parents(), std::vector<pid_t>{client}) << logs();
  }

  // The client has said that it quits while an open is under way, and waits for that open.
  bool waits_for_the_open() const {
    return read_file(sandbox_->driver_log()).find("quitting while the workspace is being opened") !=
           std::string::npos;
  }

  std::string logs() const {
    return "\n--- disk-image tool\n" + read_file(disk_image_log()) + "--- driver and client\n" +
           read_file(sandbox_->driver_log());
  }

  // One per client started; the fixture's tests start one, a table of cases one per case.
  std::optional<WorkspaceSandbox> sandbox_;
};

TEST_F(OpenWorkspaceE2E, HangUpToTheClientsProcessGroupLeavesNoVolumeAttached) {
  auto opened = open_workspace();
  ASSERT_TRUE(opened) << opened.error() << logs();
  auto client = client_pid();
  ASSERT_TRUE(client) << "the client's process was not found";
  ASSERT_EQ(::getpgid(*client), *client) << "the client leads its own process group";

  ASSERT_EQ(::kill(-*client, SIGHUP), 0);
  EXPECT_TRUE(eventually([&] { return mounts_under(sandbox_->volumes()).empty(); }, kWaitLimit))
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
  // The client detached the volume itself and then told the lock-protection process that the
  // close was orderly, so that process ended without a detach of its own.
  expect_ended_having_detached(*client);
}

TEST_F(OpenWorkspaceE2E, TerminationSignalDuringTheOpenDetachesWhatTheOpenAttached) {
  // The open stops right after its attach, before it can confirm and protect the volume.
  const fs::path gate = sandbox_->root() / "confirm-may-go-on";
  auto client = open_until_mounted(json{{"hold", {{"info", gate.string()}}}});
  ASSERT_TRUE(client) << client.error() << logs();

  ASSERT_EQ(::kill(*client, SIGTERM), 0);
  ASSERT_TRUE(eventually([&] { return waits_for_the_open(); }, kWaitLimit))
      << "the client did not wait for the open under way" << logs();
  write_text(gate, "");

  // The open undid its own attach; nothing was left for the lock-protection process to detach.
  expect_ended_having_detached(*client);
}

TEST_F(OpenWorkspaceE2E, StopToTheClientsProcessGroupAtTheMountLeavesNothingAttached) {
  // Ctrl-C in the client's terminal, a closed terminal, a session ending the group: the stop
  // reaches every process of the client's group, the disk-image tool too were it there.
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(::strsignal(signal));
    if (signal != SIGTERM) {
      ASSERT_NO_FATAL_FAILURE(start_client());
    }
    // The tool stops right after its mount, before it has told the client.
    const fs::path gate = sandbox_->root() / "attach-may-end";
    auto client = open_until_mounted(json{{"hold_after", {{"attach", gate.string()}}}});
    ASSERT_TRUE(client) << client.error() << logs();
    ASSERT_EQ(::getpgid(*client), *client) << "the client leads its own process group";

    ASSERT_EQ(::kill(-*client, signal), 0);
    ASSERT_TRUE(eventually([&] { return waits_for_the_open() || !client_pid(); }, kWaitLimit))
        << "the client neither waited for the open nor ended" << logs();
    EXPECT_TRUE(marked_process("attach -quiet"))
        << "the stop cut the disk-image tool short" << logs();
    write_text(gate, "");

    // The open went on to its end and undid its own attach.
    expect_ended_having_detached(*client);
    // One case that fails is enough; the others would only add the sandbox's waits.
    if (HasFailure()) return;
  }
}

TEST_F(OpenWorkspaceE2E, KilledLockProtectionIsRestartedAndStillDetachesAfterTheClientIsKilled) {
  auto opened = open_workspace();
  ASSERT_TRUE(opened) << opened.error() << logs();
  auto client = client_pid();
  ASSERT_TRUE(client) << "the client's process was not found";
  auto protection = lock_protection_pid();
  ASSERT_TRUE(protection) << "no lock-protection process runs";

  ASSERT_EQ(::kill(*protection, SIGKILL), 0);
  std::optional<pid_t> renewed;
  ASSERT_TRUE(eventually(
      [&] {
        renewed = lock_protection_pid();
        return renewed && *renewed != *protection;
      },
      kWaitLimit))
      << "no new lock-protection process was started" << logs();
  auto state = sandbox_->call("state");
  ASSERT_TRUE(state) << state.error() << logs();

  ASSERT_EQ(::kill(*client, SIGKILL), 0);
  EXPECT_TRUE(eventually([&] { return mounts_under(sandbox_->volumes()).empty(); }, kWaitLimit))
      << "the volume stayed attached after the client was killed" << logs();
  // The new protection made the detach; it tries again while the killed client's helpers still
  // hold the volume, so it may have made more than one.
  auto parents = detach_parents();
  EXPECT_FALSE(parents.empty()) << logs();
  EXPECT_TRUE(std::ranges::all_of(parents, [&](pid_t parent) { return parent == *renewed; }))
      << logs();
}

TEST_F(OpenWorkspaceE2E, CoreProgramThatNeverEndsLeavesTheWindowAnsweringAndClosable) {
  auto opened = open_workspace();
  ASSERT_TRUE(opened) << opened.error() << logs();
  // A synchronous command whose core program never ends, and one queued behind it.
  ASSERT_TRUE(sandbox_->driver().execute(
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
  auto state = sandbox_->call("state");
  ASSERT_TRUE(state) << state.error() << logs();
  EXPECT_TRUE(state->contains("workspace")) << state->dump();
  auto outcomes = sandbox_->driver().execute("return window.outcomes;");
  ASSERT_TRUE(outcomes) << outcomes.error();
  EXPECT_EQ(*outcomes, json::object()) << "synchronous commands keep their order";

  // Closing the window still ends the client.
  ASSERT_TRUE(sandbox_->driver().end_session());
  EXPECT_TRUE(eventually([&] { return !client_pid(); }, kWaitLimit))
      << "the client did not end after its window closed" << logs();
}

}  // namespace
}  // namespace quorl::e2e
