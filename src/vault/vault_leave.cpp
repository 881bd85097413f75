/*
 * Leaves the account under its operation lock. It closes the workspace, removes the binding on the
 * account service if asked, signs out, clears the stored token and restarts the application. When
 * nothing was open, it only clears the token and restarts. A failed removal is recorded in a
 * revocation notice rather than stopping the leave.
 */
#include "vault/vault_leave.h"

#include "account/account_service.h"
#include "vault/close_workspace.h"
#include "vault/revocation_notice_file.h"

namespace quorl::vault {
namespace {

// The binding's removal on the account service; a 404 counts as done.
Status remove_binding(const ClosedWorkspace& closed, const account::ServiceOptions& service) {
  auto client = QUORL_TRY(account::account_http_client(service));
  auto base_url = QUORL_TRY(account::account_base_url(service));
  return account::unbind_request(client, base_url, closed.token, closed.binding_id);
}

// Best effort: only a base URL that fails its check stops the leaving.
Status sign_out(const std::string& token, const account::ServiceOptions& service) {
  auto client = account::account_http_client(service);
  if (!client) return {};
  auto base_url = QUORL_TRY(account::account_base_url(service));
  (void)account::logout_request(*client, base_url, token);
  return {};
}

Status forget_and_restart(fw::AppHandle& app, account::Account& account) {
  QUORL_TRY(account::clear_token(account));
  app.request_restart();
  return {};
}

}  // namespace

Status vault_leave(fw::AppHandle& app, const Workspace& workspace, Unbind unbind,
                   const account::ServiceOptions& service) {
  account::Account& account = workspace.account;
  auto operation = account.operation_lock.lock();
  auto closed = QUORL_TRY(close_workspace(workspace));
  if (!closed) return forget_and_restart(app, account);

  // The close has already emptied the volume state, so a failed removal is not returned; only a
  // notice that cannot be written stops the leave before sign-out.
  if (unbind == Unbind::Yes && !remove_binding(*closed, service))
    QUORL_TRY(write_revocation_notice(app.app_data_dir(), (closed)->binding_id));
  QUORL_TRY(sign_out((closed)->token, service));
  return forget_and_restart(app, account);
}

}  // namespace quorl::vault
