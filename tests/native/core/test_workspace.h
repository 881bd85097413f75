#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/temporary_folder.h"
#include "core/core_state.h"
#include "support/result.h"
#include "volume/vault_state.h"

namespace quorl::test {

struct RecordedCall {
  std::vector<std::string> argv;
  nlohmann::json stdin_text;  // null: the null device
  std::string workspace;
};

// The volume state these tests share, as the client shares its one.
volume::VaultState& test_volume();

// An unlocked workspace on a real folder: fills the tests' volume state for the life of the
// object and lets the recorder core program log into, and answer from, its "Workspace".
class TestWorkspace {
 public:
  TestWorkspace();
  ~TestWorkspace();

  const std::filesystem::path& root() const { return dir_.path(); }
  std::filesystem::path workspace() const { return root() / "Workspace"; }
  // Writes one answer file of the recorder (see core_recorder.cpp).
  void answer(const std::string& file, const std::string& bytes) const;
  std::vector<RecordedCall> calls() const;

 private:
  TemporaryFolder dir_{"quorl-core"};
};

// The recorder program as the core program, working in test_volume().
core::Core recorder_core();

// "ok: {value}" or "error: {message}", so that a mismatch prints readably.
std::string outcome(const Result<std::string>& result);

}  // namespace quorl::test
