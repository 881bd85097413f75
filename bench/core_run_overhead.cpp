// Core-program run overhead: the runner starting /bin/true inside an unlocked workspace against
// posix_spawn + waitpid of the same program, alternated run by run so that both see the same
// machine state.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/core_runner.h"
#include "harness/options.h"
#include "harness/report.h"
#include "harness/samples.h"
#include "harness/temp_folder.h"
#include "harness/unlocked_folder.h"

// posix_spawn takes the environment explicitly, so this process's own environment is handed to the
// directly spawned program.
extern char** environ;

namespace quorl::bench {
namespace {

constexpr std::string_view kBench = "core-run";
constexpr const char* kProgram = "/bin/true";
// Runs of each way made before sampling and never counted, so first-run costs do not land in the
// samples.
constexpr std::size_t kWarmUpRuns = 20;
constexpr double kTargetRatio = 1.2;

Status run_through_runner(const core::Core& core) {
  // Only a failure matters here; whatever the program printed is discarded.
  auto output = core::run_core_program(core, {}, std::nullopt);
  if (!output) return fail("run_core_program " + std::string(kProgram) + ": " + output.error());
  return {};
}

Status spawn_directly() {
  char* argv[] = {const_cast<char*>(kProgram), nullptr};
  pid_t pid = -1;
  // posix_spawn returns its error number instead of setting errno, hence strerror(error) rather
  // than strerror(errno).
  int error = ::posix_spawn(&pid, kProgram, nullptr, nullptr, argv, environ);
  if (error != 0) return fail(std::string("posix_spawn: ") + std::strerror(error));
  int status = 0;
  // Retried on EINTR so a signal does not end the wait before the child is reaped; the exit status
  // itself is not checked.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return fail(std::string("waitpid: ") + std::strerror(errno));
  }
  return {};
}

Status measure(std::size_t runs) {
  auto root = TempFolder::create("quorl-bench-core");
  if (!root) return fail(root.error());
  // The runner works inside an unlocked workspace, so the folder is made and unlocked before any
  // run; unlocked stays in scope until measuring ends.
  std::filesystem::create_directories(root->path() / "Workspace");
  volume::VaultState state;
  auto unlocked = UnlockedFolder::unlock(state, root->path());
  if (!unlocked) return fail(unlocked.error());
  core::Core core{.core_path = kProgram, .runs = nullptr, .volume = state};
  auto through_runner = [&] { return run_through_runner(core); };

  for (std::size_t i = 0; i < kWarmUpRuns; ++i) {
    QUORL_TRY(through_runner());
    QUORL_TRY(spawn_directly());
  }
  Samples runner;
  Samples direct;
  for (std::size_t i = 0; i < runs; ++i) {
    // Which one goes first changes every run, so neither always follows the other.
    if (i % 2 == 0) {
      QUORL_TRY(runner.add_timed(through_runner));
      QUORL_TRY(direct.add_timed(spawn_directly));
    } else {
      QUORL_TRY(direct.add_timed(spawn_directly));
      QUORL_TRY(runner.add_timed(through_runner));
    }
  }

  print_line(kBench, "run_core_program /bin/true, median", milliseconds(runner.median()));
  print_line(kBench, "posix_spawn + waitpid /bin/true, median", milliseconds(direct.median()));
  // Ratio of medians, e.g. 1.5 ms through the runner against 1.0 ms direct gives 1.5, shown
  // against kTargetRatio of 1.2.
  print_line(kBench, "runner / direct",
             times_against(ratio(runner.median(), direct.median()), kTargetRatio));
  return {};
}

}  // namespace
}  // namespace quorl::bench

int main(int argc, char** argv) {
  using namespace quorl::bench;
  // Defaults to 400 runs; an unreadable value becomes the failure passed to finish.
  auto runs = count_option(argc, argv, "--runs", 400);
  return finish(kBench, runs ? measure(*runs) : quorl::fail(runs.error()));
}
