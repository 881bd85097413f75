// The closing tests' main. The client's children take their knobs from the environment, which is
// set here once, before any thread starts: the disk-image tool's control file and log (from the
// workspace tests' tool environment), and the control host's file and the memory service's log,
// which write into the tool's log too, so that one file shows the order of everything asked of
// the outside parties.
#include <signal.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include "support/tool_environment.h"

int main(int argc, char** argv) {
  // As the client does at start: a write to a closed pipe is an error value, not our end.
  ::signal(SIGPIPE, SIG_IGN);
  quorl::vault_test::set_up_tool_environment();
  const auto& tool = quorl::vault_test::tool_environment();
  ::setenv("QUORL_MEMORY_STANDIN_LOG", tool.log.c_str(), 1);
  ::setenv("QUORL_CONTROL_HOST", (tool.folder / "control-host.json").c_str(), 1);
  ::unsetenv("QUORL_MEMORY_STANDIN_CONTROL");
  testing::InitGoogleTest(&argc, argv);
  int result = RUN_ALL_TESTS();
  quorl::vault_test::tear_down_tool_environment();
  return result;
}
