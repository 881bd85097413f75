#include "app/dispatch.h"

namespace quorl::app {
namespace {

void run(const Command& command, fw::Request& request) {
  Args args(request);
  request.respond(command.body(args));
}

}  // namespace

bool invoke_dispatch(const CommandTable& table, fw::Request&& request) {
  const Command* command = table.find(request.command);
  if (!command) return false;
  if (command->run == Run::Sync) {
    run(*command, request);
    return true;
  }
  auto& runtime = request.app->runtime();
  runtime.spawn([command, request = std::move(request)]() mutable { run(*command, request); });
  return true;
}

}  // namespace quorl::app
