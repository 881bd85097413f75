#include "vault/vault_commands.h"

#include "account/account_state.h"
#include "vault/vault_open.h"

namespace quorl::vault {
namespace {

fw::Reply run_vault_challenge(app::Args& args) {
  auto account = args.state<account::Account>();
  if (!args.ok()) return fail(args.error());
  return app::reply(vault_challenge(*account));
}

fw::Reply run_vault_open(app::Args& args) {
  auto& application = args.app();
  auto account = args.state<account::Account>();
  auto proof = args.value("proof");
  auto enroll = args.flag("enroll") ? account::Enroll::Yes : account::Enroll::No;
  auto password = args.text("password");
  if (!args.ok()) return fail(args.error());
  return app::reply(vault_open(application, *account, proof, enroll, password));
}

}  // namespace

void register_vault_commands(app::CommandTable& table) {
  table.add({.name = "vault_challenge", .run = app::Run::Async, .body = run_vault_challenge});
  table.add({.name = "vault_open", .run = app::Run::Async, .body = run_vault_open});
}

}  // namespace quorl::vault
