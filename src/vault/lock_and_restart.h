#pragma once

#include "framework/app.h"
#include "vault/workspace.h"

namespace quorl::vault {

enum class Locked { NothingOpen, CloseFailed, Restarting };

// Locks the open workspace while the client runs, in order: under the account's operation lock,
// hides the window "main", closes the workspace and restarts the application onto the vault
// page. When the close fails the window stays hidden; the caller decides when to try again.
Locked lock_and_restart(fw::AppHandle& app, const Workspace& workspace);

}  // namespace quorl::vault
