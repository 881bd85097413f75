/*
 * Builds the pages' JSON view of a run and broadcasts it as the "session" event, swallowing any
 * exception the framework throws while emitting.
 */
#include "control/session_event.h"

namespace quorl::control {

nlohmann::json session_status_json(const EnvironmentRun& run) {
  return {
      {"admitted", run.admitted},
      {"app", nullptr},
      {"ended", run.ended ? nlohmann::json(*run.ended) : nlohmann::json(nullptr)},
      {"failed", run.failed},
      {"lines", run.lines},
      {"running", run.running()},
      {"stage", static_cast<int>(run.stage)},
      {"stopping", run.stopping()},
  };
}

void emit_session(fw::AppHandle& app, std::string_view environment_id, const EnvironmentRun& run) {
  nlohmann::json payload = {{"id", environment_id}, {"session", session_status_json(run)}};
  try {
    app.emit(kSessionEvent, payload);
  } catch (...) {
    // The pages catch up with their next `state`.
  }
}

}  // namespace quorl::control
