/*
 * Implements the shared test helpers: one volume state that every TestWorkspace fills when built
 * and empties when destroyed, the answer files and calls log the recorder uses, and a Core
 * pointing at the recorder.
 */
#include "test_workspace.h"

#include <fstream>

#include <gtest/gtest.h>

namespace quorl::test {

volume::VaultState& test_volume() {
  // A function-local static, made on first use and shared by every test in the process.
  static volume::VaultState state;
  return state;
}

TestWorkspace::TestWorkspace() {
  std::filesystem::create_directories(workspace() / "answer");
  // The grace deadline is an hour ahead, so the workspace stays usable through any test.
  auto filled = test_volume().fill({
      .root = root(),
      .token = "token",
      .grace_deadline = volume::plus_seconds(volume::monotonic_now(), 3600),
      .device = volume::device_of(root()).value(),
  });
  // A failed fill is recorded, but the object is still built.
  if (!filled) ADD_FAILURE() << filled.error();
}

TestWorkspace::~TestWorkspace() {
  // While a run holds the volume, try_write fails; this is reported rather than waited on.
  auto close = test_volume().try_write();
  if (close) {
    close->value().reset();
  } else {
    ADD_FAILURE() << "workspace still in use at the end of the test: " << close.error();
  }
}

void TestWorkspace::answer(const std::string& file, const std::string& bytes) const {
  std::ofstream(workspace() / "answer" / file, std::ios::binary) << bytes;
}

std::vector<RecordedCall> TestWorkspace::calls() const {
  std::vector<RecordedCall> calls;
  std::ifstream log(workspace() / "calls.jsonl");
  for (std::string line; std::getline(log, line);) {
    // A line that is not valid JSON makes parse throw.
    auto call = nlohmann::json::parse(line);
    calls.push_back({call["argv"].get<std::vector<std::string>>(), call["stdin"],
                     call["workspace"].get<std::string>()});
  }
  return calls;
}

core::Core recorder_core() {
  return {.core_path = QUORL_TEST_CORE_RECORDER, .runs = nullptr, .volume = test_volume()};
}

std::string outcome(const Result<std::string>& result) {
  return result ? "ok: " + *result : "error: " + result.error();
}

}  // namespace quorl::test
