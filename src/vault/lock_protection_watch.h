#pragma once

#include <sys/types.h>

#include <chrono>

#include "framework/app.h"
#include "support/result.h"
#include "vault/binding_watcher.h"
#include "vault/workspace.h"
#include "volume/vault_state.h"

namespace quorl::vault {

// A new lock-protection process for the volume of `record`.
[[nodiscard]] Result<volume::LockProcess> protect_again(const volume::VaultRecord& record);

struct ProtectionWatchOptions {
  // Starts the process that takes over from one that ended on its own.
  volume::LockProcessStart restart = protect_again;
  // How long a lock refused because the volume is in use waits before it is tried again: as
  // long as the binding watcher waits before it tries a close its decision still calls for.
  std::chrono::milliseconds retry_period = WatcherOptions{}.period;
};

// Watches the open workspace's lock-protection process `pid` from a thread of its own, for as
// long as the workspace stays open. The client is its parent, so it learns of the end at once.
// When the process ends while the volume state still counts on it (killed, crashed), a new one
// is started for the same volume; when that fails, the workspace is locked in order and the
// application restarted, as the binding watcher does. An end the close asked for is left alone.
// The services in `workspace` and `app` must outlive the thread (they live as long as the
// process).
void watch_lock_protection(fw::AppHandle& app, const Workspace& workspace, pid_t pid);

// The same watch on the calling thread: returns once the workspace no longer counts on a
// process of its own (closed or being closed in order, or locked after a failed renewal).
void keep_lock_protection(fw::AppHandle& app, const Workspace& workspace, pid_t pid,
                          const ProtectionWatchOptions& options = {});

}  // namespace quorl::vault
