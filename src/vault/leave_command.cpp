/*
 * Registers vault_leave, turning its "unbind" flag into Unbind and handing the captured workspace
 * to vault_leave.
 */
#include "vault/leave_command.h"

#include "vault/vault_leave.h"

namespace quorl::vault {

void register_leave_command(app::CommandTable& table, const Workspace& workspace) {
  table.add({"vault_leave", app::Run::Async, [workspace](app::Args& args) -> fw::Reply {
               auto& app = args.app();
               auto unbind = args.flag("unbind");
               // Bad arguments fail here, before any workspace is closed.
               if (!args.ok()) return fail(args.error());
               return app::reply(vault_leave(app, workspace, unbind ? Unbind::Yes : Unbind::No));
             }});
}

}  // namespace quorl::vault
