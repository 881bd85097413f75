#pragma once

#include "control/native_library.h"
#include "control/run_registry.h"

namespace quorl::control {

// Brings every running or stopping run up to date with what the host says of its run
// generation. Sends no event: the pages see the changes in `state`'s answer. The registry's mutex
// is never held while the host is asked, and an answer about a run generation that a newer
// start has replaced meanwhile is dropped.
void reconcile_runs(NativeControl& native, RunRegistry& runs);

}  // namespace quorl::control
