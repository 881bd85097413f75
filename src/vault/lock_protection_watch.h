#pragma once

#include <sys/types.h>

#include "framework/app.h"
#include "vault/workspace.h"

namespace quorl::vault {

// Watches the open workspace's lock-protection process `pid` from a thread of its own, for as
// long as the workspace stays open. The client is its parent, so it learns of the end at once.
// When the process ends while the volume state still counts on it (killed, crashed), a new one
// is started for the same volume; when that fails, the workspace is locked in order and the
// application restarted, as the binding watcher does. An end the close asked for is left alone.
// The services in `workspace` and `app` must outlive the thread (they live as long as the
// process).
void watch_lock_protection(fw::AppHandle& app, const Workspace& workspace, pid_t pid);

}  // namespace quorl::vault
