#pragma once

#include "control/native_library.h"
#include "core/core_state.h"
#include "framework/app.h"
#include "support/result.h"

namespace quorl::control {

// Tells the host that the client is alive. When the host no longer accepts it, every running
// run is marked lost (stopping and failed, with the heartbeat's message) and announced.
[[nodiscard]] Status native_heartbeat(NativeControl& native, const core::Core& core,
                                      fw::AppHandle& app);

}  // namespace quorl::control
