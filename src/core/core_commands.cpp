/*
 * Registers the page commands that go through the core program. Each handler reads its named text
 * arguments; when the argument reader reports a problem, it refuses with that error. Otherwise it
 * calls one operation and turns its result into a reply. with_core binds the Core by reference
 * into each handler, so the Core must outlive the command table. The folder commands and the
 * notice query are added without a Core.
 */
#include "core/core_commands.h"

#include <memory>

#include "core/backup_command.h"
#include "core/core_state.h"
#include "core/diagnostics_export.h"
#include "core/environment_commands.h"
#include "core/folder_commands.h"
#include "core/node_commands.h"
#include "core/platform_commands.h"
#include "core/preparation_commands.h"
#include "core/revocation_notice.h"

namespace quorl::core {
namespace {

using app::Args;
using app::Run;

// Every handler uses this to turn the argument reader's error into a failure reply without calling
// the operation.
fw::Reply refused(const Args& args) {
  return fail(args.error());
}

// A command whose body works with the core program.
template <class Body>
app::Command with_core(const Core& core, std::string name, Run run, Body body) {
  // The handler captures the Core by reference and the body by copy, so the Core must stay alive
  // for as long as the table can run the command.
  return {std::move(name), run,
          [&core, body](Args& args) -> fw::Reply { return body(args, core); }};
}

void register_node_commands(app::CommandTable& table, const Core& core) {
  table.add(with_core(core, "node_add", Run::Sync, [](Args& args, const Core& core) {
    // All seven fields are read first, and the single ok() check after them covers each of these
    // reads.
    NodeFields node{.name = args.text("name"),
                    .region = args.text("region"),
                    .kind = args.text("kind"),
                    .host = args.text("host"),
                    .port = args.text("port"),
                    .username = args.text("username"),
                    .password = args.text("password")};
    // Returning before the call means nothing reaches the core program when any argument read
    // failed.
    if (!args.ok()) return refused(args);
    return app::reply(node_add(core, node));
  }));
  table.add(with_core(core, "node_edit", Run::Sync, [](Args& args, const Core& core) {
    // Arguments are read into locals before the check, in the order of the operation's parameters.
    auto id = args.text("id");
    auto name = args.text("name");
    auto region = args.text("region");
    if (!args.ok()) return refused(args);
    return app::reply(node_edit(core, id, name, region));
  }));
  table.add(with_core(core, "node_remove", Run::Sync, [](Args& args, const Core& core) {
    auto id = args.text("id");
    if (!args.ok()) return refused(args);
    return app::reply(node_remove(core, id));
  }));
  table.add(with_core(core, "node_auth", Run::Sync, [](Args& args, const Core& core) {
    NodeAuth auth{.id = args.text("id"),
                  .mode = args.text("mode"),
                  .value = args.text("value"),
                  .username = args.text("username")};
    if (!args.ok()) return refused(args);
    return app::reply(node_auth(core, auth));
  }));
  // Checking a node is registered as Async, unlike the Sync edits above.
  table.add(with_core(core, "node_check", Run::Async, [](Args& args, const Core& core) {
    auto id = args.text("id");
    if (!args.ok()) return refused(args);
    return app::reply(node_check(core, id));
  }));
  table.add(with_core(core, "node_import", Run::Async, [](Args& args, const Core& core) {
    auto name = args.text("name");
    auto region = args.text("region");
    auto link = args.text("link");
    if (!args.ok()) return refused(args);
    return app::reply(node_import(core, name, region, link));
  }));
  table.add(with_core(core, "node_import_qr", Run::Async, [](Args& args, const Core& core) {
    auto name = args.text("name");
    auto region = args.text("region");
    auto image = args.text("image");
    if (!args.ok()) return refused(args);
    return app::reply(node_import_qr(core, name, region, image));
  }));
}

// Shared by env_add and env_edit so that both read the same seven fields; the caller still has to
// test args.ok() afterwards.
EnvironmentFields take_environment_fields(Args& args) {
  return {.name = args.text("name"),
          .region = args.text("region"),
          .node = args.text("node"),
          .locale = args.text("locale"),
          .window = args.text("window"),
          .scale = args.text("scale"),
          .color = args.text("color")};
}

void register_environment_commands(app::CommandTable& table, const Core& core) {
  table.add(with_core(core, "env_add", Run::Sync, [](Args& args, const Core& core) {
    auto fields = take_environment_fields(args);
    if (!args.ok()) return refused(args);
    return app::reply(env_add(core, fields));
  }));
  table.add(with_core(core, "env_edit", Run::Sync, [](Args& args, const Core& core) {
    auto id = args.text("id");
    // The id is read before the shared fields, and the check below covers both.
    auto fields = take_environment_fields(args);
    if (!args.ok()) return refused(args);
    return app::reply(env_edit(core, id, fields));
  }));
  table.add(with_core(core, "env_copy", Run::Sync, [](Args& args, const Core& core) {
    auto id = args.text("id");
    if (!args.ok()) return refused(args);
    return app::reply(env_copy(core, id));
  }));
  table.add(with_core(core, "env_remove", Run::Sync, [](Args& args, const Core& core) {
    auto id = args.text("id");
    if (!args.ok()) return refused(args);
    return app::reply(env_remove(core, id));
  }));
  // A quick environment is one Async command with its own four fields rather than the shared
  // seven.
  table.add(with_core(core, "env_quick", Run::Async, [](Args& args, const Core& core) {
    QuickEnvironment quick{.name = args.text("name"),
                           .link = args.text("link"),
                           .image = args.text("image"),
                           .node = args.text("node")};
    if (!args.ok()) return refused(args);
    return app::reply(env_quick(core, quick));
  }));
}

void register_platform_commands(app::CommandTable& table, const Core& core) {
  // The platform and channel commands follow the same pattern of reading, checking and calling,
  // each as a Sync command.
  table.add(with_core(core, "platform_save", Run::Sync, [](Args& args, const Core& core) {
    auto id = args.text("id");
    auto name = args.text("name");
    auto url = args.text("url");
    if (!args.ok()) return refused(args);
    return app::reply(platform_save(core, id, name, url));
  }));
  table.add(with_core(core, "platform_remove", Run::Sync, [](Args& args, const Core& core) {
    auto id = args.text("id");
    if (!args.ok()) return refused(args);
    return app::reply(platform_remove(core, id));
  }));
  table.add(with_core(core, "channel_save", Run::Sync, [](Args& args, const Core& core) {
    // The channel names its platform and environment by text; nothing here checks them against
    // existing records.
    ChannelFields channel{.id = args.text("id"),
                          .name = args.text("name"),
                          .platform = args.text("platform"),
                          .environment = args.text("environment"),
                          .note = args.text("note")};
    if (!args.ok()) return refused(args);
    return app::reply(channel_save(core, channel));
  }));
  table.add(with_core(core, "channel_remove", Run::Sync, [](Args& args, const Core& core) {
    auto id = args.text("id");
    if (!args.ok()) return refused(args);
    return app::reply(channel_remove(core, id));
  }));
}

void register_maintenance_commands(app::CommandTable& table, const Core& core) {
  // The action is passed on unchecked here; backup refuses unknown actions before the core program
  // runs.
  table.add(with_core(core, "backup", Run::Async, [](Args& args, const Core& core) {
    BackupRequest request{.action = args.text("action"),
                          .environment = args.text("environment"),
                          .argument = args.text("argument"),
                          .folder = args.text("folder")};
    if (!args.ok()) return refused(args);
    return app::reply(backup(core, request));
  }));
  table.add(with_core(core, "core_set", Run::Sync, [](Args& args, const Core& core) {
    auto path = args.text("path");
    if (!args.ok()) return refused(args);
    return app::reply(core_set(core, path));
  }));
  // chrome_prepare reads no arguments, so it never refuses and goes straight to the operation.
  table.add(with_core(core, "chrome_prepare", Run::Async,
                      [](Args&, const Core& core) { return app::reply(chrome_prepare(core)); }));
  table.add(with_core(core, "diagnostics_export", Run::Async, [](Args& args, const Core& core) {
    auto directory = args.text("directory");
    if (!args.ok()) return refused(args);
    return app::reply(diagnostics_export(core, directory));
  }));
}

// These handlers are added without with_core, so they take only the arguments and need no Core.
void register_folder_commands(app::CommandTable& table) {
  table.add({"prepare_folder", Run::Sync, [](Args& args) {
               auto path = args.text("path");
               if (!args.ok()) return refused(args);
               return app::reply(prepare_folder(path));
             }});
  table.add({"open_folder", Run::Sync, [](Args& args) {
               auto path = args.text("path");
               if (!args.ok()) return refused(args);
               return app::reply(open_folder(path));
             }});
  // The notice check reads the application handle from the arguments and wraps its bool in a
  // Result so reply can take it. It reads no named argument and cannot be refused.
  table.add({"vault_has_notice", Run::Sync,
             [](Args& args) { return app::reply(Result<bool>(vault_has_notice(args.app()))); }});
}

}  // namespace

// Adds every group to the same table; the table and the Core passed here must both outlive the
// handlers, which keep a reference to the Core.
void register_core_commands(app::CommandTable& table, const Core& core) {
  register_node_commands(table, core);
  register_environment_commands(table, core);
  register_platform_commands(table, core);
  register_maintenance_commands(table, core);
  register_folder_commands(table);
}

}  // namespace quorl::core
