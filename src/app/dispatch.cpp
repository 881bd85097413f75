#include "app/dispatch.h"

#include <exception>

namespace quorl::app {
namespace {

// Bodies answer failures as values; an exception that still escapes one (a library's, on input
// nobody foresaw) must not end the client from a worker thread, so it becomes the reply.
void run(const Command& command, fw::Request& request) {
  Args args(request);
  fw::Reply reply;
  try {
    reply = command.body(args);
  } catch (const std::exception& error) {
    reply = fail("命令 " + command.name + " 意外中止：" + error.what());
  } catch (...) {
    reply = fail("命令 " + command.name + " 意外中止");
  }
  request.respond(std::move(reply));
}

}  // namespace

bool invoke_dispatch(const CommandTable& table, fw::Request&& request) {
  const Command* command = table.find(request.command);
  if (!command) return false;
  auto& runtime = request.app->runtime();
  auto job = [command, request = std::move(request)]() mutable { run(*command, request); };
  if (command->run == Run::Sync)
    runtime.spawn_serial(std::move(job));
  else
    runtime.spawn(std::move(job));
  return true;
}

}  // namespace quorl::app
