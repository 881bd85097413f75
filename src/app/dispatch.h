#pragma once

#include "app/command_table.h"
#include "framework/app.h"

namespace quorl::app {

// Finds the command by its whole name and runs it: a synchronous one on this thread, an
// asynchronous one as a task of the runtime. Answers false for a name that is not a command.
bool invoke_dispatch(const CommandTable& table, fw::Request&& request);

}  // namespace quorl::app
