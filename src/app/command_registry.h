#pragma once

#include "app/command_table.h"

namespace quorl::app {

// Every command the pages may call, gathered from the subsystems that own their bodies.
CommandTable command_table();

}  // namespace quorl::app
