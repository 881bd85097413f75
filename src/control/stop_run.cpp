/*
 * Stops an environment's run in three phases. It marks the run Stopping and takes its run ID under
 * the lock, then sends the host a stop request with the lock released. It then locks again and
 * records the end only for the same generation. stop_environment passes straight through to
 * stop_run.
 */
#include "control/stop_run.h"

#include <optional>
#include <string>

#include "control/native_call.h"
#include "control/protection_reasons.h"
#include "control/run_registry.h"

namespace quorl::control {
namespace {

// Marks the run stopping and answers its run ID; nothing when there is nothing to stop.
Result<std::optional<std::string>> begin_stop(RunRegistry& runs, std::string_view id) {
  auto locked = runs.lock();
  EnvironmentRun* run = locked.find(id);
  if (!run) return fail("没有此环境的运行记录");
  // An Ended run gives an empty optional, which stop_run treats as success without calling the
  // host.
  if (run->phase == RunPhase::Ended) return std::optional<std::string>();
  run->phase = RunPhase::Stopping;
  return std::optional<std::string>(run->run_id);
}

}  // namespace

Status stop_run(NativeControl& native, const core::Core& core, std::string_view environment_id) {
  RunRegistry& runs = *core.runs;
  auto run_id = QUORL_TRY(begin_stop(runs, environment_id));
  if (!run_id) return {};

  auto response = native_call(
      native, {{"environmentID", environment_id}, {"operation", "stop"}, {"runID", *run_id}});
  if (!response) return fail(response.error());
  // A non-stopped outcome leaves the run Stopping and fails with the reasons from the host's
  // observation.
  if (response->value("outcome", json()) != "stopped")
    return fail(protection_reasons(response->value("observation", json())));

  auto locked = runs.lock();
  // A start that replaced the record meanwhile keeps its own.
  if (EnvironmentRun* run = locked.find_generation(environment_id, *run_id)) {
    run->phase = RunPhase::Ended;
    run->admitted = false;
    run->ended = "系统控制宿主已确认浏览器与代理清理。";
  }
  return {};
}

Status stop_environment(NativeControl& native, const core::Core& core, std::string_view id) {
  return stop_run(native, core, id);
}

}  // namespace quorl::control
