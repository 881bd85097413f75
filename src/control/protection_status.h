#pragma once

#include <string>

#include "control/native_library.h"
#include "core/core_state.h"
#include "support/result.h"

namespace quorl::control {

// Whether the host would admit environment starts for the unlocked workspace: its admission
// sentence when it is ready, otherwise its reasons (also a success).
[[nodiscard]] Result<std::string> protection_status(NativeControl& native, const core::Core& core);

}  // namespace quorl::control
