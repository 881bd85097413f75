#pragma once

#include <sys/types.h>

#include <functional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "account/account_service.h"
#include "account/account_state.h"
#include "account/http_client.h"
#include "framework/app.h"
#include "memory/memory_state.h"
#include "support/result.h"
#include "vault/lock_protection_watch.h"
#include "vault/workspace.h"

namespace quorl::vault {

using json = nlohmann::json;

// Tells the memory service that the workspace has just been unlocked. The product starts a
// thread of its own for it and does not wait; tests put a recorder in its place.
using AppLockNotifier = std::function<void(fw::AppHandle&, memory::Memory&)>;
// Sends the memory service one "appLockState" request, which starts the service inside the
// newly unlocked volume, and waits for its answer (dropped).
void notify_memory_service(fw::AppHandle& app, memory::Memory& memory);
// Runs notify_memory_service on a new thread of its own that nobody waits for.
void start_app_lock_notifier(fw::AppHandle& app, memory::Memory& memory);

// Watches the lock-protection process of the workspace just opened (see lock_protection_watch.h);
// tests whose services end before the process does put a stand-in in its place.
using LockProtectionWatcher = std::function<void(fw::AppHandle&, const Workspace&, pid_t)>;

struct OpenOptions {
  account::ServiceOptions service;
  AppLockNotifier notify_app_lock = start_app_lock_notifier;
  LockProtectionWatcher watch_protection = watch_lock_protection;
};

// Asks the account service for a binding challenge, which the page signs with its device key;
// answers the service's `data` unchanged.
[[nodiscard]] Result<json> vault_challenge(const Workspace& workspace,
                                           const account::ServiceOptions& service = {});

// Presents the signed proof to the account service (binding this device first when `enroll`),
// attaches the account's encrypted image with `password`, protects it against the client's
// end and fills the workspace state.
[[nodiscard]] Status vault_open(fw::AppHandle& app, const Workspace& workspace, const json& proof,
                                account::Enroll enroll, std::string_view password,
                                const OpenOptions& options = {});

}  // namespace quorl::vault
