#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "control/native_library.h"
#include "core/core_state.h"
#include "framework/app.h"
#include "support/result.h"

namespace quorl::control {

// Starts an environment's browser as a protected run of the system-control host: checks that
// the host is bound to the unlocked workspace and ready, reserves a run generation, records the
// run, asks the host to start it, and admits it or gives it up. The pages follow through
// "session" events. `lang` is accepted by the command and not used.
[[nodiscard]] Status start_environment(NativeControl& native, const core::Core& core,
                                       fw::AppHandle& app, std::string_view id,
                                       std::string_view client,
                                       const std::optional<std::string>& open);

}  // namespace quorl::control
