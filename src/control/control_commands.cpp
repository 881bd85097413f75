#include "control/control_commands.h"

#include "control/client_state.h"
#include "control/native_heartbeat.h"
#include "control/open_in_environment.h"
#include "control/protection_status.h"
#include "control/show_environment.h"
#include "control/start_environment.h"
#include "control/stop_run.h"
#include "control/system_setup.h"

namespace quorl::control {
namespace {

using app::Args;
using app::Run;

NativeControl& native_of(Args& args) {
  return NativeControl::process(args.app().executable_dir());
}

fw::Reply state(Args& args) {
  auto core = args.state<core::Core>();
  if (!args.ok()) return fail(args.error());
  return app::reply(client_state(native_of(args), *core));
}

fw::Reply start(Args& args) {
  auto core = args.state<core::Core>();
  fw::AppHandle& application = args.app();
  auto id = args.text("id");
  auto client = args.text("client");
  auto lang = args.optional_text("lang");
  auto open = args.optional_text("open");
  if (!args.ok()) return fail(args.error());
  (void)lang;  // accepted for the pages' sake; the host chooses the browser's language
  return app::reply(start_environment(native_of(args), *core, application, id, client, open));
}

fw::Reply stop(Args& args) {
  auto core = args.state<core::Core>();
  auto id = args.text("id");
  if (!args.ok()) return fail(args.error());
  return app::reply(stop_environment(native_of(args), *core, id));
}

fw::Reply show(Args& args) {
  auto id = args.text("id");
  if (!args.ok()) return fail(args.error());
  return app::reply(show_environment(id));
}

fw::Reply heartbeat(Args& args) {
  auto core = args.state<core::Core>();
  fw::AppHandle& application = args.app();
  if (!args.ok()) return fail(args.error());
  return app::reply(native_heartbeat(native_of(args), *core, application));
}

fw::Reply protection(Args& args) {
  auto core = args.state<core::Core>();
  if (!args.ok()) return fail(args.error());
  return app::reply(protection_status(native_of(args), *core));
}

fw::Reply prepare(Args& args) {
  auto core = args.state<core::Core>();  // received, as the command table says, and not used
  if (!args.ok()) return fail(args.error());
  (void)core;
  return app::reply(setup(native_of(args)));
}

fw::Reply open_address(Args& args) {
  auto core = args.state<core::Core>();
  auto id = args.text("id");
  auto url = args.text("url");
  if (!args.ok()) return fail(args.error());
  return app::reply(open_in_environment(*core, id, url));
}

}  // namespace

void register_control_commands(app::CommandTable& table) {
  table.add({.name = "state", .run = Run::Async, .body = state});
  table.add({.name = "start_environment", .run = Run::Async, .body = start});
  table.add({.name = "stop_environment", .run = Run::Async, .body = stop});
  table.add({.name = "show_environment", .run = Run::Async, .body = show});
  table.add({.name = "native_heartbeat", .run = Run::Async, .body = heartbeat});
  table.add({.name = "protection_status", .run = Run::Async, .body = protection});
  table.add({.name = "setup", .run = Run::Async, .body = prepare});
  table.add({.name = "open_in_environment", .run = Run::Sync, .body = open_address});
}

}  // namespace quorl::control
