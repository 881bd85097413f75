/*
 * Runs the program at QUORL_TEST_CORE_STANDIN, when that file exists, inside a TestWorkspace. The
 * tests check that state comes back as a JSON object and that a failed node removal reaches the
 * caller without its leading marker.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "core/core_runner.h"
#include "core/node_commands.h"
#include "test_workspace.h"

namespace quorl::core {
namespace {

// The real stand-in core program, when the build has made it.
class StandinSmoke : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test is skipped when the build has not produced the program.
    if (!std::filesystem::exists(QUORL_TEST_CORE_STANDIN))
      GTEST_SKIP() << "no stand-in core program at " << QUORL_TEST_CORE_STANDIN;
  }
  const Core core_{
      .core_path = QUORL_TEST_CORE_STANDIN, .runs = nullptr, .volume = test::test_volume()};
};

TEST_F(StandinSmoke, ReportsStateAsJsonInsideTheWorkspace) {
  test::TestWorkspace workspace;
  auto state = run_core_program(core_, {"state", "--json"}, std::nullopt);
  ASSERT_TRUE(state) << state.error();
  EXPECT_TRUE(nlohmann::json::parse(*state).is_object()) << *state;
}

TEST_F(StandinSmoke, FailureMessageLosesItsMarker) {
  test::TestWorkspace workspace;
  auto removed = node_remove(core_, "00000000-0000-0000-0000-000000000000");
  ASSERT_FALSE(removed);
  EXPECT_FALSE(removed.error().empty());
  // The runner strips the marker from the first line of the message.
  EXPECT_FALSE(removed.error().starts_with("错误：")) << removed.error();
}

}  // namespace
}  // namespace quorl::core
