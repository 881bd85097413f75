/*
 * Implements the registry's lookups and insertion, plus two free helpers. The Locked methods rely
 * on the mutex already being held by the Locked object, while active_environment_ids takes it
 * itself through lock().
 */
#include "control/run_registry.h"

namespace quorl::control {

EnvironmentRun* RunRegistry::Locked::find(std::string_view environment_id) {
  auto found = runs_.find(environment_id);
  return found == runs_.end() ? nullptr : &found->second;
}

EnvironmentRun* RunRegistry::Locked::find_generation(std::string_view environment_id,
                                                     std::string_view run_id) {
  EnvironmentRun* run = find(environment_id);
  // A record that a newer start replaced carries a different run ID, so a stale generation yields
  // null here.
  return run && run->run_id == run_id ? run : nullptr;
}

void RunRegistry::Locked::insert(std::string environment_id, EnvironmentRun run) {
  runs_.insert_or_assign(std::move(environment_id), std::move(run));
}

std::vector<std::string> RunRegistry::active_environment_ids() {
  auto locked = lock();
  std::vector<std::string> ids;
  for (const auto& [id, run] : locked.runs())
    if (run.phase != RunPhase::Ended) ids.push_back(id);
  return ids;
}

bool is_live_generation(const EnvironmentRun* run, std::string_view run_id) {
  // A Stopping run with the right ID is not live.
  return run && run->run_id == run_id && run->phase == RunPhase::Running;
}

void push_line(EnvironmentRun& run, std::string line) {
  run.lines.push_back(std::move(line));
}

}  // namespace quorl::control
