#pragma once

#include "app/command_table.h"
#include "control/native_library.h"
#include "core/core_state.h"

namespace quorl::control {

// state, start_environment, stop_environment, show_environment, native_heartbeat,
// protection_status, setup and open_in_environment.
void register_control_commands(app::CommandTable& table, NativeControl& native, core::Core& core);

}  // namespace quorl::control
