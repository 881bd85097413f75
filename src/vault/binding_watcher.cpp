/*
 * Runs a self-rescheduling timer on the application runtime. Each callback snapshots the volume
 * state, checks the binding with the account service unless the volume is closing, and then either
 * moves the grace deadline or locks and restarts. A new timer is set only after a cycle ends, so
 * one chain's cycles never overlap, and rescheduling stops once a restart begins.
 */
#include "vault/binding_watcher.h"

#include "account/account_messages.h"
#include "account/account_service.h"
#include "vault/lock_and_restart.h"
#include "volume/vault_state.h"

namespace quorl::vault {
namespace {

enum class Next { Continue, Restarted };

account::ServiceResult<bool> check(const volume::VaultSnapshot& snapshot,
                                   const account::ServiceOptions& service) {
  auto client = QUORL_TRY(account::account_http_client(service));
  auto base_url = QUORL_TRY(account::account_base_url(service));
  return account::check_binding(client, base_url, snapshot.token, snapshot.binding_id);
}

// Whether the check's outcome calls for locking the workspace.
bool must_lock(const account::ServiceResult<bool>& outcome, const volume::VaultSnapshot& snapshot) {
  if (outcome) return !*outcome;
  if (outcome.error().kind == account::FailureKind::SignInExpired) return true;
  // Other failures are tolerated until the grace deadline: with the deadline at 100 s, a failed
  // check at 90 s keeps going and one at 100 s locks.
  return volume::monotonic_now() >= snapshot.grace_deadline;
}

Next cycle(fw::AppHandle& app, const Workspace& workspace, const WatcherOptions& options) {
  auto snapshot = workspace.volume.snapshot();
  if (!snapshot) return Next::Continue;
  if (!snapshot->closing) {
    auto outcome = check(*snapshot, options.service);
    if (!must_lock(outcome, *snapshot)) {
      // Only a confirmed check moves the deadline, so failures that keep repeating eventually pass
      // it.
      if (outcome) workspace.volume.refresh_grace_deadline(snapshot->binding_id);
      return Next::Continue;
    }
  }
  if (lock_and_restart(app, workspace) == Locked::Restarting) return Next::Restarted;
  return Next::Continue;
}

void schedule(fw::AppHandle& app, const Workspace& workspace, WatcherOptions options) {
  auto period = options.period;
  // The callback holds app by reference, so app must outlive every pending timer; options is moved
  // from each cycle into the next.
  app.runtime().after(period, [&app, workspace, options = std::move(options)]() mutable {
    if (cycle(app, workspace, options) == Next::Continue)
      schedule(app, workspace, std::move(options));
  });
}

}  // namespace

void start_binding_watcher(fw::AppHandle& app, const Workspace& workspace, WatcherOptions options) {
  schedule(app, workspace, std::move(options));
}

}  // namespace quorl::vault
