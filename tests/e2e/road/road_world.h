#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "harness/webdriver.h"
#include "road/account_service_standin.h"

namespace quorl::e2e {

// Where the real client runs with every outside party as its real stand-in: the account
// service on the build's account origin, the browser (run as "xdg-open"), the disk-image tool
// on gocryptfs, the core program, the control library and the memory service. Everything lives
// in one private folder, and everything started here is ended when the world goes.
class RoadWorld {
 public:
  struct Programs {
    std::filesystem::path client;
    std::filesystem::path account_service;
    std::filesystem::path browser;
    std::string account_origin;  // the build's, e.g. "https://127.0.0.1:18443"
  };

  explicit RoadWorld(Programs programs);
  ~RoadWorld();
  RoadWorld(const RoadWorld&) = delete;
  RoadWorld& operator=(const RoadWorld&) = delete;

  // The stand-ins' files and the account service.
  [[nodiscard]] Status start();
  // A driver session that starts the client; answers once its first page has the page API.
  [[nodiscard]] Status open_client();
  // Ends the driver session and every process of the world but the account service, and waits
  // until the client is gone (a client left running would take the next start's window).
  [[nodiscard]] Status close_client();

  // From the vault page of a client just opened: signs in through the stand-in browser, binds
  // this device and opens the workspace with `password` by clicking, as a person does, until
  // the workspace page shows; then has the control host serve the opened workspace. Answers
  // the workspace volume's mount folder.
  [[nodiscard]] Result<std::filesystem::path> sign_in_and_open(std::string_view password);

  WebDriver& driver() { return *driver_; }
  bool has_driver() const { return driver_ != nullptr; }

  // How the stand-in browser behaves at the next sign-in: "normal", or "nothing" (the sign-in
  // then waits until it is cancelled).
  void set_browser_mode(std::string_view mode) const;
  // The account service's fault knobs from now on, e.g. a delayed answer.
  void set_account_faults(const json& faults) const;
  // The control host reports the workspace it is bound to only once it is told one.
  void write_control_host(const std::optional<std::filesystem::path>& workspace) const;

  const std::filesystem::path& root() const { return sandbox_.root(); }
  std::filesystem::path volumes() const { return home() / ".quorl-volumes"; }
  std::filesystem::path accounts_file() const { return root() / "accounts.json"; }
  std::string marker() const;
  // The client's own process among what this world started.
  std::optional<pid_t> client_pid() const;
  // The command lines of what works inside the volume and is still running: the memory
  // service, the volume's file system, the lock protection (known by its detach command).
  std::string workspace_parties() const;
  // The account service's request log as "METHOD path status" lines.
  std::string account_requests() const;
  // What the outside parties saw, for failure messages.
  std::string logs() const;

 private:
  std::filesystem::path home() const { return root() / "home"; }
  std::filesystem::path opener_dir() const { return root() / "opener"; }
  std::filesystem::path browser_mode_file() const { return root() / "browser-mode"; }
  std::filesystem::path control_host_file() const { return root() / "control-host.json"; }
  std::filesystem::path memory_scenario_file() const { return root() / "memory-scenario.json"; }
  std::filesystem::path account_log() const { return root() / "account-requests.log"; }
  std::filesystem::path account_faults_file() const { return root() / "account-faults.json"; }
  std::filesystem::path browser_log() const { return root() / "browser.log"; }
  std::filesystem::path control_log() const { return root() / "control-requests.log"; }
  std::map<std::string, std::string> client_env() const;
  void write_opener() const;
  void end_everything_but_the_account_service();

  Programs programs_;
  ClientSandbox sandbox_;
  std::unique_ptr<AccountServiceStandin> account_;
  std::unique_ptr<WebDriver> driver_;
};

// The memory service's lock state as the stand-in keeps it for a workspace without an app lock.
json memory_lock_state();

// Polls `condition` until it holds or `limit` has passed; answers whether it came to hold.
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

}  // namespace quorl::e2e
