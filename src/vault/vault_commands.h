#pragma once

#include "app/command_table.h"
#include "vault/workspace.h"

namespace quorl::vault {

// The workspace commands of the vault page: `vault_challenge` and `vault_open`.
void register_vault_commands(app::CommandTable& table, const Workspace& workspace);

}  // namespace quorl::vault
