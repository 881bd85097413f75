#include "app/command_registry.h"

#include "account/account_commands.h"
#include "control/control_commands.h"
#include "core/core_commands.h"
#include "memory/memory_commands.h"
#include "vault/leave_command.h"
#include "vault/vault_commands.h"

namespace quorl::app {

CommandTable command_table() {
  CommandTable table;
  core::register_core_commands(table);
  account::register_account_commands(table);
  vault::register_vault_commands(table);
  vault::register_leave_command(table);
  control::register_control_commands(table);
  memory::register_memory_commands(table);
  return table;
}

}  // namespace quorl::app
