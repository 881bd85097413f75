#pragma once

#include <nlohmann/json.hpp>

#include "control/native_library.h"
#include "core/core_state.h"
#include "support/result.h"

namespace quorl::control {

// The `state` command: the core program's report on the unlocked workspace with what only the
// client knows set into it (in `runtime`: protectionSetup, nativeControl, protectedLaunch,
// unavailableReason; `sessions`; `core`), after bringing the run records up to date with the
// host. Only a failed or unreadable core-program run fails it.
[[nodiscard]] Result<nlohmann::json> client_state(NativeControl& native, const core::Core& core);

}  // namespace quorl::control
