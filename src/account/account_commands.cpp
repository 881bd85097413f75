/*
 * Turns the account session into commands the app can call: status and logout are carried out here
 * against the account service, while cancel and login hand off to functions declared elsewhere.
 * Status and logout each hold the account's operation lock for their whole run. Each reads the
 * in-memory token before it builds an HTTP client and base URL, so when nobody is signed in no
 * request is sent. The registered bodies capture the Account and VaultState by reference, so both
 * must outlive the command table.
 */
#include "account/account_commands.h"

#include "account/account_messages.h"
#include "account/account_service.h"
#include "account/sign_in.h"
#include "volume/vault_state.h"

namespace quorl::account {
Result<nlohmann::ordered_json> account_status(Account& account, const ServiceOptions& service) {
  // Held until return, so a status check cannot interleave with another account operation that
  // changes the token.
  auto operation = account.operation_lock.lock();
  auto token = QUORL_TRY(read_token(account));
  // No token means nobody is signed in: the answer is null and the service is not asked.
  if (!token) return nullptr;
  auto client = QUORL_TRY(account_http_client(service));
  auto base_url = QUORL_TRY(account_base_url(service));
  auto profile = fetch_profile(client, base_url, *token);
  if (profile) return profile_json(*profile);
  // Any failure other than an expired sign-in is passed on and the token is kept; only an expired
  // sign-in clears it, and then the answer is null like a signed-out state.
  if (profile.error().kind != FailureKind::SignInExpired) return fail(profile.error().message);
  QUORL_TRY(clear_token(account));
  return nullptr;
}

Status account_logout(Account& account, volume::VaultState& volume, const ServiceOptions& service) {
  auto operation = account.operation_lock.lock();
  // Checked first, so an open workspace refuses logout even when no token is held.
  QUORL_TRY(volume.require_no_workspace());
  auto token = QUORL_TRY(read_token(account));
  // Already signed out: clearing the empty slot succeeds, so logout is repeatable.
  if (!token) return clear_token(account);
  auto client = QUORL_TRY(account_http_client(service));
  auto base_url = QUORL_TRY(account_base_url(service));
  // A failed sign-out returns here, before clear_token, so the token stays for another try.
  QUORL_TRY(logout_request(client, base_url, *token));
  return clear_token(account);
}

void register_account_commands(app::CommandTable& table, Account& account,
                               volume::VaultState& volume) {
  table.add({.name = "account_status", .run = app::Run::Async, .body = [&account](app::Args& args) {
               if (!args.ok()) return fw::Reply(fail(args.error()));
               return fw::Reply(account_status(account));
             }});
  table.add({.name = "account_logout",
             .run = app::Run::Async,
             .body = [&account, &volume](app::Args& args) {
               if (!args.ok()) return fw::Reply(fail(args.error()));
               return app::reply(account_logout(account, volume));
             }});
  table.add({.name = "account_cancel", .run = app::Run::Sync, .body = [&account](app::Args& args) {
               if (!args.ok()) return fw::Reply(fail(args.error()));
               account_cancel(account);
               return fw::Reply(nullptr);
             }});
  table.add({.name = "account_login",
             .run = app::Run::Async,
             .body = [&account, &volume](app::Args& args) {
               bool register_page = args.flag("register");
               auto& app = args.app();
               if (!args.ok()) return fw::Reply(fail(args.error()));
               auto page = register_page ? SignInPage::Register : SignInPage::SignIn;
               auto profile = account_login(account, volume, page, app);
               if (!profile) return fw::Reply(fail(profile.error()));
               return fw::Reply(profile_json(*profile));
             }});
}

}  // namespace quorl::account
