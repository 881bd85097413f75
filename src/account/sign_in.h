#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "account/account_service.h"
#include "account/account_state.h"
#include "account/authorize_url.h"
#include "account/callback_listener.h"
#include "account/http_client.h"
#include "framework/app.h"
#include "support/result.h"
#include "volume/vault_state.h"

namespace quorl::account {

// The program that shows the authorisation page: run with its leading arguments and the page's
// address, and waited for. People get the build's opener; tests pass the stand-in browser.
struct BrowserOpener {
  std::filesystem::path program{build::kBrowserOpener};
  std::vector<std::string> leading_args;
};

struct SignInOptions {
  ServiceOptions service;
  BrowserOpener opener;
  CallbackWaitOptions callback;
};

// Browser sign-in (authorisation code with PKCE and a loopback return). Holds the operation
// lock from its start until the token is stored; after the browser's return it answers the tab
// and brings the window "main" to the front, whatever the exchange gave.
[[nodiscard]] Result<Profile> sign_in_flow(Account& account, volume::VaultState& volume,
                                           const CancelReceiver& cancel, SignInPage page,
                                           fw::AppHandle& app, const SignInOptions& options = {});

// `account_login`: one sign-in at a time ("登录正在进行" for a second), cancellable through
// `account_cancel` while it waits.
[[nodiscard]] Result<Profile> account_login(Account& account, volume::VaultState& volume,
                                            SignInPage page, fw::AppHandle& app,
                                            const SignInOptions& options = {});

// `account_cancel`: ends a sign-in that still waits for the browser; never fails.
void account_cancel(Account& account);

}  // namespace quorl::account
