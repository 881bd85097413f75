#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/temporary_folder.h"
#include "control/native_library.h"
#include "control/run_registry.h"
#include "core/core_state.h"
#include "framework/headless/headless_app.h"
#include "support/unique_fd.h"
#include "volume/vault_state.h"

namespace quorl::control::testing {

using json = nlohmann::json;
namespace fs = std::filesystem;

// The control tests' name for the shared temporary folder.
using quorl::test::TemporaryFolder;

// A FIFO the stand-in host waits at before it answers (the "gate" of a fault). Opening it for
// writing returns once the host is there; closing it lets the host answer.
class Gate {
 public:
  explicit Gate(fs::path path);
  ~Gate();
  const fs::path& path() const { return path_; }
  // Waits until the host has reached the gate; throws when it has not within a minute.
  void wait_for_arrival();
  // Lets the host answer.
  void release();

 private:
  fs::path path_;
  UniqueFd writer_;
};

// A bundle with a fresh copy of the stand-in control library (so each test has a host of its
// own), the host's control file, its request log and reply counters, an unlocked workspace
// volume and a core program that prints the file "report.json" beside the volume's Workspace.
class ControlTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Replaces the host's control file; the log, the counters and the workspace binding are
  // added unless `host` names its own.
  void configure_host(json host = json::object());
  // Every request text the host received, oldest first ("prepare" for the prepare entry).
  std::vector<std::string> requests() const;
  std::vector<json> request_objects() const;
  // {"allocations","frees","outstanding","unknownFrees"} of the host's replies.
  json reply_counters() const;
  void expect_every_reply_freed_once() const;
  // What the core program prints for "state --json".
  void set_core_report(const std::string& text);

  void unlock_workspace();
  void lock_workspace();

  // A record as a start leaves it, straight into the registry.
  void add_run(const std::string& id, EnvironmentRun run);
  EnvironmentRun run_of(const std::string& id);

  // An environment through the real start (the host knows the run).
  std::string start_admitted(const std::string& id);

  std::unique_ptr<Gate> make_gate(const std::string& name);

  test::TemporaryFolder folder_{"quorl-control"};
  fs::path bundle_;
  fs::path executable_dir_;
  fs::path frameworks_;
  fs::path host_file_;
  fs::path log_file_;
  fs::path counters_file_;
  fs::path volume_;
  std::string workspace_;
  std::unique_ptr<NativeControl> native_;
  std::unique_ptr<fw::HeadlessApp> app_;
  volume::VaultState volume_state_;
  core::Core core_{
      .core_path = {}, .runs = std::make_shared<RunRegistry>(), .volume = volume_state_};
};

inline constexpr const char* kEnvironment = "0f8fad5b-d9cb-469f-a165-70867728950e";
inline constexpr const char* kOtherEnvironment = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
inline constexpr const char* kThirdEnvironment = "16fd2706-8baf-433b-82eb-8c7fada847da";

// Copies `from` to `to` as a new file.
void replace_file(const fs::path& from, const fs::path& to);
std::string read_file(const fs::path& path);
void write_file(const fs::path& path, const std::string& content);

}  // namespace quorl::control::testing
