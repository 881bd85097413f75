#pragma once

#include <string_view>

#include "control/native_library.h"
#include "core/core_state.h"
#include "support/result.h"

namespace quorl::control {

// Asks the host to stop the environment's run and clean up its browser and proxy, and records
// the confirmation. A run that is neither running nor stopping is left alone. The identifier is
// looked up byte for byte (the hyphenated lower-case form a start stored). Sends no "session"
// event; the pages see the change in their next `state`. Takes no volume lock of its own.
[[nodiscard]] Status stop_run(NativeControl& native, const core::Core& core,
                              std::string_view environment_id);

// The page command: `stop_run` of `id`.
[[nodiscard]] Status stop_environment(NativeControl& native, const core::Core& core,
                                      std::string_view id);

}  // namespace quorl::control
