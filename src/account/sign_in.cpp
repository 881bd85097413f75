#include "account/sign_in.h"

#include <optional>

#include "account/account_messages.h"
#include "account/pkce.h"
#include "app/main_window.h"
#include "support/diagnostics.h"
#include "support/process.h"
#include "volume/vault_state.h"

namespace quorl::account {
namespace {

Status open_browser(const BrowserOpener& opener, const std::string& address) {
  auto args = opener.leading_args;
  args.push_back(address);
  auto child = process::spawn({.program = opener.program,
                               .args = std::move(args),
                               .stdin_stream = process::Stream::Null,
                               .stdout_stream = process::Stream::Null,
                               .stderr_stream = process::Stream::Null});
  if (!child) {
    log_failure("cannot start the browser opener " + opener.program.string(), child.error());
    return fail(kBrowserUnavailable);
  }
  auto status = child->wait();
  if (!status) {
    log_failure("cannot wait for the browser opener", status.error());
    return fail(kBrowserUnavailable);
  }
  if (!process::exited_successfully(*status)) {
    log_failure("the browser opener failed", "wait status " + std::to_string(*status));
    return fail(kBrowserUnavailable);
  }
  return {};
}

// Token exchange, profile and storing the token. A token that cannot be kept is signed out on
// the service again, so it does not stay valid with nobody holding it.
Result<Profile> complete_sign_in(Account& account, const AccountHttpClient& client,
                                 const std::string& base_url, TokenExchange exchange) {
  auto token = QUORL_TRY(exchange_token(client, base_url, exchange));
  auto profile = fetch_profile(client, base_url, token);
  if (!profile) {
    (void)logout_request(client, base_url, token);
    return fail(profile.error());
  }
  if (auto stored = store_token(account, token); !stored) {
    (void)logout_request(client, base_url, token);
    return fail(stored.error());
  }
  return profile;
}

}  // namespace

Result<Profile> sign_in_flow(Account& account, volume::VaultState& volume,
                             const CancelReceiver& cancel, SignInPage page, fw::AppHandle& app,
                             const SignInOptions& options) {
  auto operation = account.operation_lock.lock();
  QUORL_TRY(volume.require_no_workspace());
  auto client = QUORL_TRY(account_http_client(options.service));
  auto base_url = QUORL_TRY(account_base_url(options.service));

  auto listener = QUORL_TRY(CallbackListener::open());
  const std::string redirect_uri = listener.redirect_uri();
  const std::string verifier = make_pkce_text();
  const std::string state = make_pkce_text();

  // A cancel sent while this sign-in waited for the lock or prepared: the browser stays shut.
  if (cancel.current()) return fail(kSignInCancelled);
  QUORL_TRY(
      open_browser(options.opener, authorize_url(base_url, redirect_uri, verifier, state, page)));

  auto callback = QUORL_TRY(listener.wait_for_callback(state, cancel, options.callback));

  auto result = complete_sign_in(
      account, client, base_url,
      {.code = callback.code, .code_verifier = verifier, .redirect_uri = redirect_uri});
  operation.unlock();

  reply_and_close(std::move(callback.connection),
                  final_reply(result ? SignInOutcome::SignedIn : SignInOutcome::Failed));
  // On this platform presenting the window also raises the application; no separate
  // activation of a bundle is needed.
  app::bring_main_window_forward(app);
  return result;
}

Result<Profile> account_login(Account& account, volume::VaultState& volume, SignInPage page,
                              fw::AppHandle& app, const SignInOptions& options) {
  auto channel = make_cancel_channel();
  if (!channel) {
    log_failure("cannot make the sign-in's cancel channel", channel.error());
    return fail(kCallbackUnavailable);
  }
  auto& [sender, receiver] = *channel;

  bool already_running = false;
  // A poisoned slot counts as empty: the sign-in still works, only it cannot be cancelled.
  (void)account.sign_in_cancel.with([&](std::optional<CancelSender>& slot) {
    if (slot) {
      already_running = true;
    } else {
      slot = sender;
    }
  });
  if (already_running) return fail(kSignInRunning);

  auto result = sign_in_flow(account, volume, receiver, page, app, options);

  (void)account.sign_in_cancel.with([](std::optional<CancelSender>& slot) { slot.reset(); });
  return result;
}

void account_cancel(Account& account) {
  (void)account.sign_in_cancel.with([](std::optional<CancelSender>& slot) {
    if (slot) (void)slot->send(true);
  });
}

}  // namespace quorl::account
