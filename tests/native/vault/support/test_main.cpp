// The workspace tests' main: the process ignores the broken-pipe signal as the client does,
// and the disk-image tool gets a control file and log of this process.
#include <signal.h>

#include <gtest/gtest.h>

#include "support/tool_environment.h"

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  quorl::vault_test::set_up_tool_environment();
  testing::InitGoogleTest(&argc, argv);
  int result = RUN_ALL_TESTS();
  quorl::vault_test::tear_down_tool_environment();
  return result;
}
