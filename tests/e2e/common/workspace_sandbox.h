#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "harness/webdriver.h"
#include "road/account_service_standin.h"
#include "road/road_world.h"

namespace quorl::e2e {

// The real client and the workspace's outside parties as their real stand-ins, all in one
// private folder: the account service on the build's origin, the stand-in browser run as
// "xdg-open", the control host. Every process started here carries the folder's marker, so
// that closing ends it, and whatever is still mounted under the folder is detached.
class WorkspaceSandbox {
 public:
  // The same programs as the main road's world.
  using Programs = RoadWorld::Programs;

  explicit WorkspaceSandbox(Programs programs) : programs_(std::move(programs)) {}
  ~WorkspaceSandbox() { close(); }
  WorkspaceSandbox(const WorkspaceSandbox&) = delete;
  WorkspaceSandbox& operator=(const WorkspaceSandbox&) = delete;

  // Starts the account service and, under the driver, `binary` (the client, or a launcher
  // that runs it) with the sandbox's environment and `env` on top; answers once the page API
  // is there.
  [[nodiscard]] Status start(const std::filesystem::path& binary,
                             const std::map<std::string, std::string>& env = {});
  // Ends the client and gives it a while to detach its volume, then ends every marked process,
  // detaches what is left (the test fails on what cannot be) and ends the account service.
  void close();

  // Calls a client command through the page API; a refusal is a failure.
  [[nodiscard]] Result<json> call(std::string_view command, json args = json::object());
  // Signs in, proves the device and opens the workspace, as the vault page does; answers the
  // volume's workspace folder.
  [[nodiscard]] Result<std::filesystem::path> open_workspace();
  // The control host's settings: the members of `settings` and its request log.
  void write_control_host(json settings) const;

  WebDriver& driver() { return *driver_; }
  const std::filesystem::path& root() const { return sandbox_.root(); }
  std::filesystem::path home() const { return root() / "home"; }
  std::filesystem::path volumes() const { return home() / ".quorl-volumes"; }
  std::filesystem::path control_log() const { return root() / "control-requests.log"; }
  std::filesystem::path driver_log() const { return sandbox_.driver_log(); }
  // The environment entry that marks this folder's processes.
  std::string marker() const;

 private:
  std::filesystem::path opener_dir() const { return root() / "opener"; }
  std::filesystem::path control_host_file() const { return root() / "control-host.json"; }
  [[nodiscard]] Result<std::unique_ptr<AccountServiceStandin>> start_account_service() const;
  std::map<std::string, std::string> client_env() const;

  Programs programs_;
  ClientSandbox sandbox_;
  std::unique_ptr<AccountServiceStandin> account_;
  std::unique_ptr<WebDriver> driver_;
};

// Writes a file, replacing what was there.
void write_text(const std::filesystem::path& path, std::string_view text);
// Writes a script that only its owner may run.
void write_program(const std::filesystem::path& path, std::string_view text);

}  // namespace quorl::e2e
