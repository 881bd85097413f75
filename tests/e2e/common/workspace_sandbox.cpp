/*
 * Runs the real client against its outside parties inside one private folder. start lays out the
 * home and opener folders, writes the control host's settings, starts the account service with
 * retries, and then starts the client under the driver, waiting for the page API. Every client
 * process carries a marker variable holding the folder, and close uses it to end leftovers before
 * detaching any mounts still under the folder. call and open_workspace drive the client through
 * the page API, in the order the vault page uses.
 */
#include "common/workspace_sandbox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "harness/device_proof.h"
#include "harness/page_calls.h"
#include "road/marked_processes.h"
#include "road/mount_table.h"
#include "road/road_world.h"

namespace quorl::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr std::string_view kMarkerVariable = "QUORL_E2E_WORKSPACE_SANDBOX";
constexpr std::string_view kPassword = "correct horse battery";

int origin_port(std::string_view origin) {
  return std::stoi(std::string(origin.substr(origin.rfind(':') + 1)));
}

}  // namespace

void write_text(const fs::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

void write_program(const fs::path& path, std::string_view text) {
  write_text(path, text);
  // owner_all replaces the permissions outright, so only the owner can read, write or run the
  // script.
  fs::permissions(path, fs::perms::owner_all);
}

Status WorkspaceSandbox::start(const fs::path& binary,
                               const std::map<std::string, std::string>& env) {
  if (root().empty()) return fail("no private folder for the test");
  fs::create_directories(home());
  fs::create_directories(opener_dir());
  // The build's browser opener, "xdg-open" on the search path, is the stand-in browser.
  write_program(opener_dir() / "xdg-open",
                "#!/bin/sh\nexec '" + programs_.browser.string() + "' \"$@\"\n");
  // An empty settings object still gets the request log path, so the control host file exists
  // before the client starts.
  write_control_host(json::object());

  auto account = start_account_service();
  if (!account) return fail("the account service did not start: " + account.error());
  account_ = std::move(*account);
  auto launch_env = client_env();
  // Entries from env are set last, so they override the sandbox's own, PATH and HOME included.
  for (const auto& [name, value] : env) launch_env[name] = value;
  auto driver = WebDriver::start({.binary = binary, .env = launch_env, .driver_log = driver_log()});
  if (!driver) return fail(driver.error());
  driver_ = std::move(*driver);
  auto ready = wait_for_page_api(*driver_);
  if (!ready) return fail(ready.error() + "\n" + read_file(driver_log()));
  return {};
}

void WorkspaceSandbox::close() {
  if (driver_) {
    // Resetting the driver ends the client. The wait for its mounts to go is bounded and its
    // result ignored, because whatever is left is detached below.
    driver_.reset();
    (void)eventually([&] { return mounts_under(root()).empty(); }, 30s);
  }
  end_marked_processes(marker(), 15s);
  for (const auto& mount : mounts_under(root()))
    EXPECT_TRUE(force_unmount(mount.point)) << "cannot detach " << mount.point;
  account_.reset();
}

// The account origin's fixed port may still be held a moment by the service a previous test
// ended, so a start is tried a few times.
Result<std::unique_ptr<AccountServiceStandin>> WorkspaceSandbox::start_account_service() const {
  // Seeded with a failure so the loop runs at least once. Five attempts with half a second between
  // them give up after about two seconds of waiting.
  Result<std::unique_ptr<AccountServiceStandin>> started = fail("not started");
  for (int attempt = 0; attempt < 5 && !started; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(500ms);
    started = AccountServiceStandin::start({.program = programs_.account_service,
                                            .port = origin_port(programs_.account_origin),
                                            .request_log = root() / "account.log",
                                            .data_file = root() / "accounts.json",
                                            .output = root() / "account.out"});
  }
  return started;
}

std::string WorkspaceSandbox::marker() const {
  return std::string(kMarkerVariable) + "=" + root().string();
}

std::map<std::string, std::string> WorkspaceSandbox::client_env() const {
  auto env = sandbox_.env();
  const char* path = std::getenv("PATH");
  // The opener folder comes first, so its xdg-open is found before any other. Without PATH, a
  // minimal default follows it.
  env["PATH"] = opener_dir().string() + ":" + (path ? path : "/usr/bin:/bin");
  env["HOME"] = home().string();
  env["QUORL_CONTROL_HOST"] = control_host_file().string();
  env[std::string(kMarkerVariable)] = root().string();
  return env;
}

void WorkspaceSandbox::write_control_host(json settings) const {
  settings["log"] = control_log().string();
  write_text(control_host_file(), settings.dump());
}

Result<json> WorkspaceSandbox::call(std::string_view command, json args) {
  auto outcome = invoke(*driver_, command, std::move(args));
  if (!outcome) return fail(std::string(command) + ": " + outcome.error());
  // A command that answered with a rejection becomes a failure carrying the rejection's JSON text.
  if (outcome->rejection)
    return fail(std::string(command) + " was refused: " + outcome->rejection->dump());
  return *outcome->value;
}

Result<fs::path> WorkspaceSandbox::open_workspace() {
  QUORL_TRY(call("account_login", {{"register", false}}));
  auto challenge = QUORL_TRY(call("vault_challenge"));
  // The proof is made through the driver from the challenge's message member, which must be a
  // string.
  auto proof = QUORL_TRY(make_device_proof(*driver_, challenge["message"].get<std::string>()));
  QUORL_TRY(call("vault_open", {{"proof", proof}, {"enroll", true}, {"password", kPassword}}));
  // Exactly one mount must appear under the volumes folder; the answer is its Workspace subfolder.
  const auto mounted = mounts_under(volumes());
  if (mounted.size() != 1) return fail("the workspace volume is not mounted under the home");
  return mounted.front().point / "Workspace";
}

}  // namespace quorl::e2e
