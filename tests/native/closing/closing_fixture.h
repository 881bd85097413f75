#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "account/account_state.h"
#include "common/eventually.h"
#include "control/native_library.h"
#include "core/core_state.h"
#include "device_key.h"
#include "framework/headless/headless_app.h"
#include "memory/memory_state.h"
#include "standin_service.h"
#include "support/mount_sandbox.h"
#include "support/uuid.h"
#include "vault/binding_watcher.h"
#include "vault/lock_protection_watch.h"
#include "vault/vault_open.h"
#include "vault/workspace.h"
#include "volume/vault_state.h"

namespace quorl::closing_test {

using json = nlohmann::json;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline constexpr std::string_view kPassword = "correct horse battery";
inline constexpr const char* kEnvironment = "0f8fad5b-d9cb-469f-a165-70867728950e";
inline constexpr const char* kOtherEnvironment = "7c9e6679-7425-40de-944b-e07fc1f90ae7";

using test::eventually;

// One test's client: its own bundle (a fresh copy of the stand-in control library, so the
// simulated host is this test's own), application-data and home folders in a sandbox that
// detaches whatever is left mounted, the real TLS account-service stand-in with the test
// account, the services `Account`, `Memory`, `Core` and the control library around one volume
// state, and the headless application.
//
// The disk-image tool, the control host and the memory service all log into one file, so its
// lines are the order in which the outside parties were asked for things.
class ClosingTest : public ::testing::Test {
 protected:
  ClosingTest();
  ~ClosingTest() override;

  // Signs the test account in, binds this device and opens its workspace the way the vault
  // page does; the memory service is started inside the volume as the product does it. `watch`
  // watches the lock protection; none by default, since the product's own thread would outlive
  // this test's services.
  void open_workspace(vault::LockProtectionWatcher watch = {});
  // Opens as above, with the product's watch of the lock protection run on a thread of the test
  // (which the test's end waits for); it watches the process `watched_protection_`.
  void open_watched_workspace(vault::ProtectionWatchOptions options);
  // Signs the test account in and proves this device, as the vault page does before it opens.
  void prove_device(json& proof);
  // The vault page's open with `proof`, binding the device first.
  Status open_with(const json& proof, vault::LockProtectionWatcher watch = {});
  // Starts a protected environment run through the host, which is bound to the open workspace.
  void start_run(const std::string& environment_id);
  // Faults of the control host (see the stand-in's host settings), kept bound to the workspace.
  void set_host_faults(json faults);

  fs::path app_data() const { return sandbox_.path() / "data" / "com.velun.quorl"; }
  fs::path notice_file() const { return app_data() / "pending-device-revocation"; }

  // What the outside parties were asked for, oldest first.
  std::vector<json> timeline() const;
  // Index in the timeline of the first line that `matches`; -1 when there is none.
  long position(const std::function<bool(const json&)>& matches) const;
  // The account service's logged requests with this method whose path starts with `path`.
  std::vector<json> service_requests(std::string_view method, std::string_view path = "") const;
  // The path of the binding's check and removal requests.
  std::string binding_path() const;

  // The lock-protection script of the open volume, while it runs (not once it has ended).
  std::optional<pid_t> lock_protection_pid() const;
  // The memory service's process ids, as its launches were logged.
  std::vector<pid_t> memory_service_pids() const;
  std::optional<std::string> token() const;
  bool mounted() const;

  void start_watcher(std::chrono::milliseconds period = 20ms);
  // Makes the grace deadline of the open workspace lie in the past.
  void expire_grace_deadline();
  // What the workspace commands of this test's client reach.
  vault::Workspace workspace() const {
    return {.volume = volume_state_,
            .account = *account_,
            .memory = *memory_,
            .core = *core_,
            .control = *control_};
  }

  vault_test::MountSandbox sandbox_;
  account::testing::StandinService service_;
  account::testing::DeviceKey device_;
  fs::path executable_dir_;
  mutable volume::VaultState volume_state_;
  std::shared_ptr<account::Account> account_ = std::make_shared<account::Account>();
  std::shared_ptr<memory::Memory> memory_ = std::make_shared<memory::Memory>(volume_state_);
  std::shared_ptr<core::Core> core_;
  std::unique_ptr<control::NativeControl> control_;
  std::unique_ptr<fw::HeadlessApp> app_;

  // Filled by open_workspace().
  std::string signed_in_token_;
  uuid::Bytes binding_id_{};
  fs::path mount_folder_;

  // Filled by open_watched_workspace(): the watch, ready once it has ended.
  std::future<void> protection_watch_;
  pid_t watched_protection_ = -1;

 private:
  void end_protection_watch();
  void settle_memory_service();
  void close_what_is_left();
};

// The state letter of /proc/PID/stat; nothing once the process has been reaped.
std::optional<char> process_state(pid_t pid);
bool is_running(pid_t pid);

}  // namespace quorl::closing_test
