/*
 * Locates the memory service's program, builds its launch options inside the active volume and
 * starts it. The child's input becomes a shared ServiceInput, and a reader is started on its
 * output with fresh PendingRequests and a StartupChannel. The caller then blocks until the reader
 * reports the start's outcome or the ready wait passes. Only a successful start fills the slot;
 * each failure after the spawn closes the input and leaves the child to be reaped on a detached
 * thread.
 */
#include "memory/service_start.h"

#include <string_view>
#include <system_error>

#include "memory/host_executable.h"
#include "memory/memory_messages.h"
#include "memory/memory_reader.h"
#include "volume/vault_state.h"

namespace quorl::memory {
namespace {

constexpr std::string_view kServiceFlag = "--quorl-memory-service";
constexpr std::string_view kUserDataFlag = "--user-data-dir=";

// Variables of the client's own environment that would change how the service's runtime
// starts (or open a debugging door into it).
const std::vector<std::string> kRemovedVariables{"ELECTRON_RUN_AS_NODE", "NODE_OPTIONS",
                                                 "RECALLORY_DEVTOOLS"};

Result<std::filesystem::path> existing_program(const fw::AppHandle& app) {
  auto program = service_program(app.resource_dir());
  std::error_code error;
  bool regular = std::filesystem::is_regular_file(program, error);
  // A filesystem error and a path that is not a regular file give the same missing-program
  // message.
  if (error || !regular) return fail(kServiceProgramMissing);
  return program;
}

Result<process::SpawnOptions> launch_in_volume(volume::VaultState& state,
                                               const std::filesystem::path& program,
                                               const std::filesystem::path& host) {
  // The read lock is held only while the volume's root is read.
  auto volume = QUORL_TRY(state.active_volume());
  return service_launch(program, volume.root(), host);
}

}  // namespace

std::filesystem::path service_program(const std::filesystem::path& resource_dir) {
  return resource_dir / "memory/runtime" / "Cairn.app/Contents/MacOS/Recallory";
}

process::SpawnOptions service_launch(const std::filesystem::path& program,
                                     const std::filesystem::path& volume_root,
                                     const std::filesystem::path& host_executable) {
  // All of the service's data lies under the volume: its user data in Memory, the default project
  // under Projects/Default, and the two client configuration folders under Clients.
  auto user_data = volume_root / "Memory";
  return {
      .program = program,
      .args = {std::string(kServiceFlag), std::string(kUserDataFlag) + user_data.string()},
      .env = process::environment_with(
          {
              {"QUORL_HOST_EXECUTABLE", host_executable.string()},
              {"QUORL_ACCOUNT_VOLUME", volume_root.string()},
              {"RECALLORY_USER_DATA", user_data.string()},
              {"RECALLORY_BRAIN_ROOT", (volume_root / "Projects" / "Default").string()},
              {"CODEX_HOME", (volume_root / "Clients/Codex").string()},
              {"CLAUDE_CONFIG_DIR", (volume_root / "Clients/Claude").string()},
          },
          kRemovedVariables),
      .stdin_stream = process::Stream::Pipe,
      .stdout_stream = process::Stream::Pipe,
      .stderr_stream = process::Stream::Null,
  };
}

Status start_memory_service(fw::AppHandle& app, const Memory& memory,
                            std::optional<MemoryService>& slot) {
  const MemoryOptions& options = memory.options();
  auto program = QUORL_TRY(existing_program(app));
  auto host = host_executable();
  if (!host) return fail(std::string(kHostExecutableUnknown) + host.error());
  auto launch = QUORL_TRY(launch_in_volume(memory.volume(), program, *host));

  auto child = process::spawn(launch);
  if (!child) return fail(std::string(kServiceCannotStart) + child.error());
  // Both pipes were requested. If either is absent, neither is kept and the child is not recorded;
  // has_input chooses which message names the missing stream.
  if (!child->stdin_fd() || !child->stdout_fd()) {
    bool has_input = static_cast<bool>(child->stdin_fd());
    child->stdin_fd().reset();
    child->stdout_fd().reset();
    process::reap_in_background(std::move(*child));
    return fail(std::string(has_input ? kServiceOutputUnavailable : kServiceInputUnavailable));
  }

  auto input = std::make_shared<ServiceInput>(std::move(child->stdin_fd()));
  auto requests = std::make_shared<PendingRequests>();
  auto startup = std::make_shared<StartupChannel>();
  auto reading = start_memory_reader({
      .app = &app,
      .startup = startup,
      .requests = requests,
      .input = input,
      .output = std::move(child->stdout_fd()),
      .max_line_bytes = options.max_line_bytes,
  });

  std::optional<Status> started;
  // The wait happens only when the reader started. wait_for yields nothing on timeout, which
  // becomes the timeout message below.
  if (reading) started = startup->wait_for(options.ready_wait);
  if (!reading || !started || !*started) {
    // Closing the input is how the child is told to finish, since it is never signalled; the
    // background reap then collects its exit status.
    input->close();
    process::reap_in_background(std::move(*child));
    if (!reading) return fail(reading.error());
    return fail(started ? started->error() : std::string(kServiceStartTimeout));
  }

  // Each new process starts with next_id 0, no exit status and its own PendingRequests, so no
  // reply of an earlier process can reach it.
  slot.emplace(MemoryService{
      .child = std::move(*child),
      .exit_status = std::nullopt,
      .requests = std::move(requests),
      .next_id = 0,
      .input = std::move(input),
  });
  return {};
}

}  // namespace quorl::memory
