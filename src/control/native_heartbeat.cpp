/*
 * Sends a heartbeat; unless the host answers "accepted", every run not yet ended becomes stopping,
 * failed and not admitted, each is announced, and the failure is returned.
 */
#include "control/native_heartbeat.h"

#include "control/native_call.h"
#include "control/run_registry.h"
#include "control/session_event.h"

namespace quorl::control {

Status native_heartbeat(NativeControl& native, const core::Core& core, fw::AppHandle& app) {
  auto response = native_call(native, {{"operation", "heartbeat"}});
  if (response && response->value("outcome", json()) == "accepted") return {};
  // A call that worked but with another outcome gets a fixed message; a failed call keeps its own
  // error.
  std::string message = response ? std::string("系统控制保活已失效") : response.error();

  auto locked = core.runs->lock();
  for (auto& [id, run] : locked.runs()) {
    if (run.phase == RunPhase::Ended) continue;
    run.phase = RunPhase::Stopping;
    run.admitted = false;
    run.failed = true;
    run.ended = message;
    emit_session(app, id, run);
  }
  return fail(std::move(message));
}

}  // namespace quorl::control
