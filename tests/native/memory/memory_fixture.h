#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/eventually.h"
#include "common/temporary_folder.h"
#include "framework/headless/headless_app.h"
#include "memory/memory_state.h"
#include "volume/vault_state.h"

namespace quorl::memory::testing {

using json = nlohmann::json;
using namespace std::chrono_literals;

// Generous bounds: they only limit how long a broken run hangs, they are never what a test
// checks.
inline MemoryOptions patient_options() {
  return {.ready_wait = 20s, .reply_wait = 30s, .stop_wait = 20s, .stop_poll = 10ms};
}

using test::eventually;

// The memory tests' name for the shared temporary folder.
using quorl::test::TemporaryFolder;

// An unlocked workspace volume (a plain folder of our own), the application handle with the
// real stand-in service in its resources, and the bridge's state. Every service started by a
// test has ended, and its reader is done, before the test's application goes away.
class MemoryTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Replaces the bridge's state; call before the first request and before commands are
  // registered with it.
  void use_options(MemoryOptions options);
  void unlock_volume();
  void lock_volume();

  // The stand-in's knobs for the service processes started from now on.
  void write_control(const json& control);
  // What the stand-ins of this test logged, in order.
  std::vector<json> log_entries() const;
  std::vector<json> launches() const;
  // The request lines the stand-ins received, as text.
  std::vector<std::string> received_lines() const;
  // Each received line's {"bytes","line","id","method"}, the line cut after 4 KiB.
  std::vector<json> received_requests() const;
  pid_t last_pid() const;

  Result<json> request(std::string_view method, json args = json::array());
  std::size_t count_events(std::string_view name) const;
  std::vector<fw::HeadlessApp::Event> events_named(std::string_view name) const;

  // Stops the service and waits until every started process has ended and its reader is done.
  void settle();

  std::filesystem::path volume_root() const { return volume_.path(); }
  std::filesystem::path memory_dir() const { return volume_.path() / "Memory"; }

  test::TemporaryFolder volume_{"quorl-memory"};
  std::unique_ptr<fw::HeadlessApp> app_;
  volume::VaultState volume_state_;
  std::shared_ptr<Memory> memory_;
};

// Reaped: no trace of the process is left.
bool process_gone(pid_t pid);
// Ended, reaped or not. A service's output closes a moment before its exit status exists, and
// until then the bridge rightly takes it for running.
bool process_ended(pid_t pid);

}  // namespace quorl::memory::testing
