#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

// Set once, before any thread starts: the environment the memory service must not inherit
// as it is, and a core-program log private to this test process.
int main(int argc, char** argv) {
  // As the client does at start: a write to a closed pipe is an error value, not our end.
  signal(SIGPIPE, SIG_IGN);
  setenv("ELECTRON_RUN_AS_NODE", "1", 1);
  setenv("NODE_OPTIONS", "--inspect", 1);
  setenv("RECALLORY_DEVTOOLS", "1", 1);
  setenv("CODEX_HOME", "/inherited/codex", 1);
  setenv("QUORL_MEMORY_TEST_MARK", "kept", 1);
  unsetenv("QUORL_MEMORY_STANDIN_CONTROL");
  unsetenv("QUORL_MEMORY_STANDIN_LOG");
  unsetenv("QUORL_CORE_CONTROL");
  std::string core_log = "/tmp/quorl-memory-tests-core-" + std::to_string(getpid()) + ".jsonl";
  setenv("QUORL_CORE_LOG", core_log.c_str(), 1);

  ::testing::InitGoogleTest(&argc, argv);
  int status = RUN_ALL_TESTS();
  unlink(core_log.c_str());
  return status;
}
