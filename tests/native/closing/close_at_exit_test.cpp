#include <unistd.h>

#include <fstream>
#include <future>

#include "closing_fixture.h"
#include "common/ready_within.h"
#include "support/tool_environment.h"
#include "vault/close_at_exit.h"
#include "volume/vault_state.h"

namespace quorl::closing_test {
namespace {

// The mount folder the attach was given; empty before the attach has run.
fs::path attached_mount_folder() {
  for (const auto& run : vault_test::tool_runs()) {
    if (run.empty() || run[0] != "attach") continue;
    for (size_t i = 0; i + 1 < run.size(); ++i)
      if (run[i] == "-mountpoint") return run[i + 1];
  }
  return {};
}

template <class T>
bool ready(const std::future<T>& future) {
  return test::ready_within(future, 0ms);
}

// The client quits while an open stands between its attach and its fill: the exit waits for the
// open, the open gives its volume back itself, and the client ends with nothing attached.
TEST_F(ClosingTest, ExitDuringTheOpenWaitsForItAndTheOpenDetachesItsOwnVolume) {
  // The open stops right after its attach, before it can confirm and protect the volume.
  const fs::path gate = sandbox_.path() / "confirm-may-go-on";
  vault_test::set_tool_control(json{{"hold", {{"info", gate.string()}}}}.dump());
  json proof;
  ASSERT_NO_FATAL_FAILURE(prove_device(proof));
  auto opening = std::async(std::launch::async, [&] { return open_with(proof); });
  ASSERT_TRUE(eventually([&] {
    mount_folder_ = attached_mount_folder();
    return !mount_folder_.empty() && mounted();
  })) << "the volume was not attached";

  // The exit hook, then what the ended client would leave attached.
  auto quit = std::async(std::launch::async, [&] {
    vault::close_at_exit(workspace(), 1min);
    return mounted();
  });
  ASSERT_TRUE(eventually([&] { return volume_state_.quitting() || ready(quit); }));
  EXPECT_FALSE(ready(quit)) << "the exit did not wait for the open under way";
  std::ofstream(gate).close();

  ASSERT_TRUE(test::ready_within(opening, 20s));
  EXPECT_EQ(opening.get(), fail(std::string(volume::kClientQuitting)));
  EXPECT_FALSE(mounted()) << "the open left its volume to the lock protection";
  EXPECT_FALSE(lock_protection_pid()) << "the open did not end its lock protection";
  EXPECT_FALSE(volume_state_.snapshot());
  ASSERT_TRUE(test::ready_within(quit, 20s));
  EXPECT_FALSE(quit.get()) << "the client would have ended with the volume attached";
  // The one detach was the open's own, not the lock protection's after the fact.
  EXPECT_EQ(vault_test::runs_of("detach"), 1u);
  EXPECT_EQ(position([](const json& line) {
              return line.contains("argv") && line["argv"].at(0) == "detach" &&
                     line.value("ppid", 0) != ::getpid();
            }),
            -1);
}

}  // namespace
}  // namespace quorl::closing_test
