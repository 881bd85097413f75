/*
 * Refreshes each unended run that has a run ID from the host's per-run status, in three steps. It
 * copies the generations under the registry lock, then asks the host about each one with the lock
 * released. It then locks again and applies the answer only if the record still carries that run
 * ID.
 */
#include "control/run_reconciliation.h"

#include <string>
#include <utility>
#include <vector>

#include "control/native_status.h"
#include "control/protection_reasons.h"

namespace quorl::control {
namespace {

using json = nlohmann::json;

struct Generation {
  std::string environment_id;
  std::string run_id;
};

std::vector<Generation> runs_to_reconcile(RunRegistry& runs) {
  auto locked = runs.lock();
  std::vector<Generation> generations;
  for (const auto& [id, run] : locked.runs())
    if (run.phase != RunPhase::Ended && !run.run_id.empty())
      generations.push_back({.environment_id = id, .run_id = run.run_id});
  return generations;
}

void mark_failing(EnvironmentRun& run, std::string reason) {
  run.phase = RunPhase::Stopping;
  run.admitted = false;
  run.failed = true;
  run.ended = std::move(reason);
}

// A failed status query, or any phase other than stopped, reserved, starting or running, sets the
// run to Stopping, failed and not admitted. The three live phases leave the record as it is.
void apply_status(EnvironmentRun& run, const Result<json>& status) {
  if (!status) return mark_failing(run, status.error());
  json phase = status->value("phase", json());
  if (phase == "stopped") {
    run.phase = RunPhase::Ended;
    run.admitted = false;
    // An end text already recorded, such as a failure, is kept over the confirmation line.
    if (!run.ended) run.ended = "系统控制宿主已确认此运行代次清理。";
    return;
  }
  if (phase == "reserved" || phase == "starting" || phase == "running") return;
  mark_failing(run, protection_reasons(*status));
}

}  // namespace

void reconcile_runs(NativeControl& native, RunRegistry& runs) {
  for (const auto& generation : runs_to_reconcile(runs)) {
    auto status = observe_native_status(native, generation.environment_id, generation.run_id);
    auto locked = runs.lock();
    if (EnvironmentRun* run = locked.find_generation(generation.environment_id, generation.run_id))
      apply_status(*run, status);
  }
}

}  // namespace quorl::control
