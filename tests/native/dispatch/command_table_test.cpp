#include <gtest/gtest.h>

#include <span>
#include <string_view>
#include <utility>

#include "app/command_registry.h"
#include "common/temporary_folder.h"
#include "core/core_runner.h"
#include "framework/headless/headless_app.h"
#include "memory/memory_messages.h"
#include "memory/memory_request.h"

namespace quorl::app {
namespace {

// The pages' whole contract: every command by its name, and where it runs.
TEST(ClientCommandTable, HoldsEveryCommandOfThePagesWithItsWayOfRunning) {
  // clang-format off
  constexpr std::string_view kSync[] = {
      "node_add", "node_edit", "node_remove", "node_auth", "env_add", "env_edit", "env_copy",
      "env_remove", "platform_save", "platform_remove", "channel_save", "channel_remove",
      "core_set", "prepare_folder", "open_folder", "open_in_environment", "vault_has_notice",
      "account_cancel"};
  constexpr std::string_view kAsync[] = {
      "state", "node_check", "node_import", "node_import_qr", "env_quick", "backup",
      "chrome_prepare", "diagnostics_export", "account_login", "account_status", "account_logout",
      "vault_challenge", "vault_open", "vault_leave", "start_environment", "stop_environment",
      "show_environment", "native_heartbeat", "protection_status", "setup", "memory_call",
      "memory_connect"};
  // clang-format on
  static_assert(std::size(kSync) == 18 && std::size(kAsync) == 22);

  Services services("/nonexistent/quorl", "/nonexistent", "");
  const CommandTable table = command_table(services);
  using Names = std::span<const std::string_view>;
  for (auto [names, run] :
       {std::pair{Names(kSync), Run::Sync}, std::pair{Names(kAsync), Run::Async}}) {
    for (std::string_view name : names) {
      const Command* command = table.find(name);
      ASSERT_NE(command, nullptr) << name;
      EXPECT_EQ(command->run, run) << name;
    }
  }
  for (std::string_view stranger : {"State", "node_add ", "connectProjectAgent", ""})
    EXPECT_EQ(table.find(stranger), nullptr) << stranger;
}

// Built once at start-up, the services share one volume: the workspace opened in it is the one
// that the core program and the memory service are started in, and once it is emptied neither
// starts any more.
TEST(ClientServices, ShareOneVolume) {
  test::TemporaryFolder root{"quorl-services"};
  Services services("/bin/echo", root.path() / "Quorl.app" / "Contents" / "MacOS", "");
  fw::HeadlessApp app({.resource_dir = root.path()});
  const std::string locked(volume::kNoWorkspace);
  auto core_run = [&] { return core::run_core_program(services.core, {"inside"}, std::nullopt); };
  auto memory_request = [&] { return memory::memory_request(app, services.memory, "m", {}); };

  EXPECT_EQ(core_run(), fail(locked));
  EXPECT_EQ(memory_request(), fail(locked));
  ASSERT_TRUE(
      services.volume.fill({.root = root.path(),
                            .grace_deadline = volume::plus_seconds(volume::monotonic_now(), 60),
                            .device = *volume::device_of(root.path())}));
  EXPECT_EQ(core_run(), Result<std::string>("inside"));
  // Started in the volume, the service is missing from these resources.
  EXPECT_EQ(memory_request(), fail(std::string(memory::kServiceProgramMissing)));
  services.volume.try_write()->value().reset();
  EXPECT_EQ(core_run(), fail(locked));
  EXPECT_EQ(memory_request(), fail(locked));
}

}  // namespace
}  // namespace quorl::app
