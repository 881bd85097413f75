#include <signal.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include "test_workspace.h"

// The client ignores SIGPIPE process-wide, so that a core program that stops reading its
// input is an ordinary write error; the tests run under the same rule.
int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  // An inherited QUORL_WORKSPACE that the runner must replace: a recorder started with it
  // would log here instead of into the test's workspace.
  quorl::test::TemporaryFolder inherited;
  ::setenv("QUORL_WORKSPACE", inherited.path().c_str(), 1);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
