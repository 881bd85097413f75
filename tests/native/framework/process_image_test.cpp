/*
 * Checks reading the process's own arguments, matching a flag after the program name, and
 * restarting a helper process.
 */
#include "framework/shared/process_image.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "support/process.h"

namespace quorl::fw {
namespace {

TEST(ProcessImageTest, ReadsItsOwnArgumentsAndFindsFlagsAfterTheProgramName) {
  auto arguments = process_arguments();
  ASSERT_FALSE(arguments.empty());
  EXPECT_TRUE(arguments.front().ends_with("framework_tests"));
  // The program name is skipped and only whole arguments match, so "--automation=1" does not.
  EXPECT_TRUE(has_argument({"client", "--automation"}, "--automation"));
  EXPECT_FALSE(has_argument({"--automation"}, "--automation"));
  EXPECT_FALSE(has_argument({"client", "--automation=1"}, "--automation"));
}

TEST(ProcessImageTest, RestartKeepsPidAndArgumentsAndClosesInheritedDescriptors) {
  auto folder =
      std::filesystem::temp_directory_path() / ("framework-restart-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  auto state = folder / "state";

  auto child = process::spawn({.program = QUORL_TEST_RESTART_HELPER,
                               .args = {state.string(), "two words", "", "--automation"}});
  ASSERT_TRUE(child) << child.error();
  auto output = process::communicate(*child, std::nullopt);
  // The folder is removed before the assertions, so a failure does not leave it behind.
  std::filesystem::remove_all(folder);
  ASSERT_TRUE(output) << output.error();
  ASSERT_TRUE(process::exited_successfully(output->wait_status)) << output->stderr_text;

  auto pid = std::to_string(child->pid());
  // Both pid fields must equal the spawned child's pid and fd_open must be 0. The arguments come
  // back joined by '|', with the empty one kept as "||".
  EXPECT_EQ(output->stdout_text,
            "pid=" + pid + " now=" + pid + " fd_open=0 args=two words||--automation\n");
}

}  // namespace
}  // namespace quorl::fw
