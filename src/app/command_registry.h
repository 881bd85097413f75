#pragma once

#include "app/command_table.h"
#include "app/services.h"

namespace quorl::app {

// Every command the pages may call, gathered from the subsystems that own their bodies, each
// given the services it works with.
CommandTable command_table(Services& services);

}  // namespace quorl::app
