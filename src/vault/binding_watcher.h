#pragma once

#include <chrono>

#include "account/http_client.h"
#include "framework/app.h"
#include "vault/workspace.h"

namespace quorl::vault {

struct WatcherOptions {
  // The sleep at the start of every cycle.
  std::chrono::milliseconds period = std::chrono::seconds(12);
  account::ServiceOptions service;
};

// The set-up hook: starts the one watcher of the process on the runtime and returns at once.
// While a workspace is unlocked it checks the binding every cycle, moves the grace deadline on a
// confirmed check, and locks the workspace and restarts the application when the binding is
// gone, the sign-in has expired, or the service has not confirmed it past the deadline.
void start_binding_watcher(fw::AppHandle& app, const Workspace& workspace,
                           WatcherOptions options = {});

}  // namespace quorl::vault
