/*
 * Runs the core program as a child process whose environment points QUORL_WORKSPACE inside the
 * active volume, and turns its end into either trimmed output or a failure message. Without an
 * active volume, nothing is spawned and the volume's error is passed on.
 */
#include "core/core_runner.h"

#include "core/core_failure_text.h"
#include "support/process.h"
#include "support/text.h"
#include "volume/vault_state.h"

namespace quorl::core {
namespace {

constexpr std::string_view kWorkspaceVariable = "QUORL_WORKSPACE";

// Example: a volume root of /mnt/v gives /mnt/v/Workspace.
std::vector<std::string> environment_inside(const std::filesystem::path& root) {
  // Built for the child alone: the client's own environment is never changed, since other
  // threads may be starting programs at the same moment.
  return process::environment_with(
      {{std::string(kWorkspaceVariable), (root / "Workspace").string()}});
}

}  // namespace

Result<std::string> run_core_program(const Core& core, std::vector<std::string> args,
                                     std::optional<std::string> input) {
  auto volume = core.volume.active_volume();
  if (!volume) return fail(std::move(volume.error()));

  auto child = process::spawn({
      .program = core.core_path,
      .args = std::move(args),
      .env = environment_inside(volume->root()),
      .stdin_stream = input ? process::Stream::Pipe : process::Stream::Null,
  });
  if (!child) return fail("无法运行核心程序 " + core.core_path.string() + "：" + child.error());

  // The line feed is added after the pipe has been chosen, so an empty input still reaches the
  // program as one line.
  if (input) input->push_back('\n');
  auto output = process::communicate(*child, input);
  if (!output) return fail("核心程序没有正常结束：" + output.error());

  if (process::exited_successfully(output->wait_status))
    return std::string(text::trim(text::lossy_utf8(output->stdout_text)));
  return fail(failure_text(output->stderr_text));
}

}  // namespace quorl::core
