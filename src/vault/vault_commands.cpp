/*
 * Registers the vault page's two asynchronous commands, each capturing the workspace by value.
 * vault_challenge reads no arguments; vault_open reads "proof", the "enroll" flag and "password"
 * and passes them on.
 */
#include "vault/vault_commands.h"

#include "account/account_state.h"
#include "vault/vault_open.h"

namespace quorl::vault {

void register_vault_commands(app::CommandTable& table, const Workspace& workspace) {
  table.add({.name = "vault_challenge",
             .run = app::Run::Async,
             .body = [workspace](app::Args& args) -> fw::Reply {
               if (!args.ok()) return fail(args.error());
               return app::reply(vault_challenge(workspace));
             }});
  table.add({.name = "vault_open",
             .run = app::Run::Async,
             .body = [workspace](app::Args& args) -> fw::Reply {
               auto& application = args.app();
               auto proof = args.value("proof");
               auto enroll = args.flag("enroll") ? account::Enroll::Yes : account::Enroll::No;
               auto password = args.text("password");
               // This single check after all the reads refuses a missing or malformed argument
               // before vault_open runs.
               if (!args.ok()) return fail(args.error());
               return app::reply(vault_open(application, workspace, proof, enroll, password));
             }});
}

}  // namespace quorl::vault
