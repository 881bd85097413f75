#pragma once

#include "app/command_table.h"
#include "vault/workspace.h"

namespace quorl::vault {

// `vault_leave`, the account box's switch of account and unbinding of this device.
void register_leave_command(app::CommandTable& table, const Workspace& workspace);

}  // namespace quorl::vault
