#include "vault/lock_and_restart.h"

#include "account/account_state.h"
#include "app/main_window.h"
#include "vault/close_workspace.h"
#include "volume/vault_state.h"

namespace quorl::vault {

Locked lock_and_restart(fw::AppHandle& app, const Workspace& workspace) {
  auto operation = workspace.account.operation_lock.lock();
  // Nothing open any more (a poisoned lock counts as open: the close decides).
  if (workspace.volume.require_no_workspace()) return Locked::NothingOpen;
  if (auto window = app::main_window(app)) (void)window->hide();
  if (!close_workspace(workspace)) return Locked::CloseFailed;
  app.request_restart();
  return Locked::Restarting;
}

}  // namespace quorl::vault
