#pragma once

#include "app/command_table.h"
#include "framework/app.h"

namespace quorl::app {

// Finds the command by its whole name and hands it to the runtime: a synchronous one to the
// serial worker, after every synchronous request that came before it, an asynchronous one to the
// task pool. Answers false for a name that is not a command; the caller never waits for a body.
bool invoke_dispatch(const CommandTable& table, fw::Request&& request);

}  // namespace quorl::app
