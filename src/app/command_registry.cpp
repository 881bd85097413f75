/*
 * Fills one command table by calling each subsystem's registration function with only the services
 * that subsystem uses.
 */
#include "app/command_registry.h"

#include "account/account_commands.h"
#include "control/control_commands.h"
#include "core/core_commands.h"
#include "memory/memory_commands.h"
#include "vault/leave_command.h"
#include "vault/vault_commands.h"

namespace quorl::app {

CommandTable command_table(Services& services) {
  CommandTable table;
  // CommandTable::add replaces a command of the same name, so a later registration here would win
  // over an earlier one with that name.
  core::register_core_commands(table, services.core);
  account::register_account_commands(table, services.account, services.volume);
  vault::register_vault_commands(table, services.workspace());
  vault::register_leave_command(table, services.workspace());
  control::register_control_commands(table, services.control, services.core);
  memory::register_memory_commands(table, services.memory, services.core);
  return table;
}

}  // namespace quorl::app
