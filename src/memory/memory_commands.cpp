/*
 * Two page commands reach the project-memory service from here. memory_call forwards an allowed
 * method with the page's arguments, while memory_connect builds the one "connectProjectAgent"
 * request itself. Both refuse every window but the main one, and both run the blocking service
 * request through on_blocking_thread, which turns a thrown exception into a kTaskFailed message.
 * memory_connect first checks the mode, client and environment id, then runs the core program's
 * "memory-profile" and parses its answer into the profile folder it sends.
 * register_memory_commands adds both as async commands holding references to memory and core, so
 * those must outlive the table.
 */
#include "memory/memory_commands.h"

#include <exception>

#include "app/main_window.h"
#include "core/core_runner.h"
#include "memory/memory_messages.h"
#include "memory/memory_request.h"
#include "support/json_reader.h"
#include "support/uuid.h"

namespace quorl::memory {
namespace {

constexpr std::string_view kConnectMethod = "connectProjectAgent";
// A 65-byte name is refused before any of its characters is looked at.
constexpr std::size_t kMaxMethodBytes = 64;

bool is_ascii_alphanumeric(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Exact matches only: "Read" or "write" gives kInvalidClientOrScope.
bool is_known_mode(std::string_view mode) {
  return mode == "read" || mode == "propose";
}

bool is_known_client(std::string_view client) {
  return client == "codex" || client == "claude-code";
}

// Service requests block for up to the ready wait plus the reply wait, so they run on the
// runtime's blocking threads, never on its task threads.
template <class Job>
Result<json> on_blocking_thread(fw::AppHandle& app, Job job) {
  // An exception out of run_blocking or the job becomes a failure whose text is kTaskFailed
  // followed by what().
  try {
    return app.runtime().run_blocking(std::move(job));
  } catch (const std::exception& error) {
    return fail(std::string(kTaskFailed) + error.what());
  }
}

json connect_arguments(const AgentConnection& connection, const std::string& environment_id,
                       const std::string& profile) {
  // The keys go into one object, which becomes the single element of the argument array, as in
  // [{"clientId":"codex",…}].
  json request = json::object();
  request["clientId"] = connection.client_id;
  request["environmentId"] = environment_id;
  request["libraryId"] = connection.library_id;
  request["mode"] = connection.mode;
  request["profileDirectory"] = profile;
  request["projectId"] = connection.project_id;
  json args = json::array();
  args.push_back(std::move(request));
  return args;
}

fw::Reply run_memory_call(app::Args& args, Memory& memory) {
  auto method = args.text("method");
  auto call_args = args.array("args");
  // A missing or mistyped field is reported through args.error() before the service is called.
  if (!args.ok()) return fail(args.error());
  return app::reply(memory_call(args.app(), args.window(), memory, method, std::move(call_args)));
}

fw::Reply run_memory_connect(app::Args& args, Memory& memory, const core::Core& core) {
  AgentConnection connection{
      .environment_id = args.text("environmentId"),
      .client_id = args.text("clientId"),
      .library_id = args.text("libraryId"),
      .project_id = args.text("projectId"),
      .mode = args.text("mode"),
  };
  // All five fields are read before this one check, so any bad field stops the connect.
  if (!args.ok()) return fail(args.error());
  return app::reply(memory_connect(args.app(), args.window(), memory, core, connection));
}

}  // namespace

bool is_passable_method(std::string_view method) {
  // The name must be 1 to 64 bytes and every byte an ASCII letter or digit, so "appLockState"
  // passes while "app_lock" or a non-ASCII name fails.
  if (method.empty() || method.size() > kMaxMethodBytes) return false;
  for (char c : method)
    if (!is_ascii_alphanumeric(c)) return false;
  // Refused here so that "connectProjectAgent" goes out only with the arguments memory_connect
  // builds after its checks.
  return method != kConnectMethod;
}

Result<std::string> profile_directory(std::string_view core_output) {
  // Strict: a leading byte-order mark is text before the string, not something to skip.
  auto value = read_json(core_output, JsonRules::Strict);
  // Anything but a JSON string, such as an object or a number, fails with kInvalidProfileOutput.
  if (!value || !value->is_string()) return fail(kInvalidProfileOutput);
  auto path = value->get<std::string>();
  // Only an absolute path passes: "/home/u/p" is accepted, while "p" or an empty string is not.
  if (!path.starts_with('/')) return fail(kInvalidProfileDirectory);
  return path;
}

Result<json> memory_call(fw::AppHandle& app, std::string_view window, Memory& memory,
                         std::string_view method, json args) {
  // The window is checked first, so a call from another window is refused before the method is
  // looked at.
  if (window != app::kMainWindow) return fail(kUnsupportedOperation);
  if (!is_passable_method(method)) return fail(kUnsupportedOperation);
  return on_blocking_thread(
      app, [&app, &memory, method = std::string(method), args = std::move(args)]() mutable {
        return memory_request(app, memory, method, std::move(args));
      });
}

Result<json> memory_connect(fw::AppHandle& app, std::string_view window, Memory& memory,
                            const core::Core& core, const AgentConnection& connection) {
  if (window != app::kMainWindow) return fail(kInvalidClientOrScope);
  if (!is_known_mode(connection.mode)) return fail(kInvalidClientOrScope);
  if (!is_known_client(connection.client_id)) return fail(kInvalidClientOrScope);
  // An id that uuid::canonical rejects ends the connect before the core program runs.
  auto environment_id = uuid::canonical(connection.environment_id);
  if (!environment_id) return fail(kInvalidEnvironmentId);

  // The core program runs on this task thread and holds the volume while it runs.
  auto output = core::run_core_program(
      core, {"memory-profile", *environment_id, connection.client_id}, std::nullopt);
  // A failure of the core program is passed on with its own text.
  if (!output) return fail(output.error());

  return on_blocking_thread(app,
                            [&app, &memory, connection, environment_id = *environment_id,
                             output = std::move(*output)]() -> Result<json> {
                              // A malformed answer returns from the job before any request reaches
                              // the service.
                              auto profile = QUORL_TRY(profile_directory(output));
                              return memory_request(
                                  app, memory, kConnectMethod,
                                  connect_arguments(connection, environment_id, profile));
                            });
}

void register_memory_commands(app::CommandTable& table, Memory& memory, const core::Core& core) {
  // The bodies capture memory and core by reference.
  table.add({.name = "memory_call", .run = app::Run::Async, .body = [&memory](app::Args& args) {
               return run_memory_call(args, memory);
             }});
  table.add(
      {.name = "memory_connect", .run = app::Run::Async, .body = [&memory, &core](app::Args& args) {
         return run_memory_connect(args, memory, core);
       }});
}

}  // namespace quorl::memory
