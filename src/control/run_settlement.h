#pragma once

#include <nlohmann/json.hpp>

#include "control/run_registry.h"
#include "support/result.h"

namespace quorl::control {

// What the host made of one start request, and of the clean-up that may follow it.
struct Settlement {
  // The answer to "start".
  Result<nlohmann::json> start;
  // The host reported the run generation started.
  bool reported = false;
  // The start sent "stop" to clean up after itself.
  bool stop_sent = false;
  // The host confirmed that clean-up.
  bool cleaned = false;
};

// Admits the start's run, or gives it up, as the host's answers and the run's own state say:
// only a run that needed no clean-up and is still running and not stopping (no stop or lost
// heartbeat came in meanwhile) is admitted. Fails with the start's failure text unless the run
// was admitted or its cancellation cleanly confirmed.
[[nodiscard]] Status settle_run(EnvironmentRun& run, const Settlement& settlement);

}  // namespace quorl::control
