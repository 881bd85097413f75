#pragma once

#include "app/command_table.h"
#include "core/core_state.h"

namespace quorl::core {

// The node, environment, platform, channel, backup, core, browser, diagnostics and folder
// commands, and the revocation notice.
void register_core_commands(app::CommandTable& table, const Core& core);

}  // namespace quorl::core
