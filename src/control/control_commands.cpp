/*
 * Registers the native-control commands in the command table. Each body reads its arguments
 * through Args, answers the argument error if any read failed, and otherwise turns its operation's
 * result into the reply. Every body shares one signature, so `add` can bind the same NativeControl
 * and Core references into each entry's closure.
 */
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

fw::Reply state(Args& args, NativeControl& native, core::Core& core) {
  if (!args.ok()) return fail(args.error());
  return app::reply(client_state(native, core));
}

fw::Reply start(Args& args, NativeControl& native, core::Core& core) {
  // The handle is taken before ok() so that start_environment can announce sessions through the
  // application.
  fw::AppHandle& application = args.app();
  auto id = args.text("id");
  auto client = args.text("client");
  auto lang = args.optional_text("lang");
  auto open = args.optional_text("open");
  // Every argument is read before ok() is checked, so a single failed read rejects the command
  // before anything starts.
  if (!args.ok()) return fail(args.error());
  (void)lang;  // accepted for the pages' sake; the host chooses the browser's language
  return app::reply(start_environment(native, core, application, id, client, open));
}

fw::Reply stop(Args& args, NativeControl& native, core::Core& core) {
  auto id = args.text("id");
  if (!args.ok()) return fail(args.error());
  return app::reply(stop_environment(native, core, id));
}

// show needs neither native nor core; the unnamed parameters keep the shared Body signature.
fw::Reply show(Args& args, NativeControl&, core::Core&) {
  auto id = args.text("id");
  if (!args.ok()) return fail(args.error());
  return app::reply(show_environment(id));
}

// The handle is kept so the heartbeat can announce the sessions it marks lost.
fw::Reply heartbeat(Args& args, NativeControl& native, core::Core& core) {
  fw::AppHandle& application = args.app();
  if (!args.ok()) return fail(args.error());
  return app::reply(native_heartbeat(native, core, application));
}

fw::Reply protection(Args& args, NativeControl& native, core::Core& core) {
  if (!args.ok()) return fail(args.error());
  return app::reply(protection_status(native, core));
}

fw::Reply prepare(Args& args, NativeControl& native, core::Core&) {
  if (!args.ok()) return fail(args.error());
  return app::reply(setup(native));
}

fw::Reply open_address(Args& args, NativeControl&, core::Core& core) {
  auto id = args.text("id");
  auto url = args.text("url");
  if (!args.ok()) return fail(args.error());
  return app::reply(open_in_environment(core, id, url));
}

}  // namespace

void register_control_commands(app::CommandTable& table, NativeControl& native, core::Core& core) {
  using Body = fw::Reply (*)(Args&, NativeControl&, core::Core&);
  // The closures keep references to `native` and `core`, so both must outlive the table.
  auto add = [&](std::string name, Run run, Body body) {
    table.add({.name = std::move(name), .run = run, .body = [body, &native, &core](Args& args) {
                 return body(args, native, core);
               }});
  };
  // Every command but open_in_environment runs Async on the task pool; open_in_environment is
  // Sync, queued on the serial worker behind earlier synchronous requests.
  add("state", Run::Async, state);
  add("start_environment", Run::Async, start);
  add("stop_environment", Run::Async, stop);
  add("show_environment", Run::Async, show);
  add("native_heartbeat", Run::Async, heartbeat);
  add("protection_status", Run::Async, protection);
  // The command table names `Core` for this command too; the preparation does not need it.
  add("setup", Run::Async, prepare);
  add("open_in_environment", Run::Sync, open_address);
}

}  // namespace quorl::control
