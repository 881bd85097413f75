#include <gtest/gtest.h>

#include <span>
#include <string_view>
#include <utility>

#include "app/command_registry.h"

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

  const CommandTable table = command_table();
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

}  // namespace
}  // namespace quorl::app
