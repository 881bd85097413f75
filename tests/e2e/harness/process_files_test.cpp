#include "harness/process_files.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace quorl::e2e {
namespace {

// A child that waits until it is ended.
pid_t start_sleeper() {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::pause();
    ::_exit(0);
  }
  return pid;
}

TEST(ReadProcessFile, AnswersAWholeFileOfALivingProcessAndNothingOnceItHasGone) {
  pid_t sleeper = start_sleeper();
  ASSERT_GT(sleeper, 0);
  auto stat = read_process_file(sleeper, "stat");
  ASSERT_TRUE(stat);
  EXPECT_TRUE(stat->starts_with(std::to_string(sleeper) + " (")) << *stat;
  // Longer than one read: the whole file arrives.
  auto own_maps = read_process_file(::getpid(), "maps");
  ASSERT_TRUE(own_maps);
  EXPECT_GT(own_maps->size(), 4096u);
  EXPECT_EQ(own_maps->back(), '\n');

  ::kill(sleeper, SIGKILL);
  ASSERT_EQ(::waitpid(sleeper, nullptr, 0), sleeper);
  EXPECT_EQ(read_process_file(sleeper, "stat"), std::nullopt);
}

TEST(ReadProcessFile, AReadThatFailsAfterTheOpenCountsAsGone) {
  // A process that ends between the open and the read fails the read (ESRCH); a folder of the
  // process's fails it the same way (EISDIR), without a race to win.
  EXPECT_EQ(read_process_file(::getpid(), "task"), std::nullopt);
}

}  // namespace
}  // namespace quorl::e2e
