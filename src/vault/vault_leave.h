#pragma once

#include "account/account_state.h"
#include "account/http_client.h"
#include "framework/app.h"
#include "support/result.h"
#include "vault/workspace.h"

namespace quorl::vault {

enum class Unbind { No, Yes };

// Locks the workspace, removes this device's binding online when asked (a failed removal
// leaves the notice file "pending-device-revocation" instead), signs out, forgets the token
// and restarts the application. On success no answer reaches the page: the client restarts.
[[nodiscard]] Status vault_leave(fw::AppHandle& app, const Workspace& workspace, Unbind unbind,
                                 const account::ServiceOptions& service = {});

}  // namespace quorl::vault
