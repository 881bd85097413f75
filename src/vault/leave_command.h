#pragma once

#include "app/command_table.h"

namespace quorl::vault {

// `vault_leave`, the account box's switch of account and unbinding of this device.
void register_leave_command(app::CommandTable& table);

}  // namespace quorl::vault
