#pragma once

#include <string>

#include "control/native_library.h"
#include "support/result.h"

namespace quorl::control {

// Asks the library to prepare the system for the host (its background service and network
// extension) and reports how far that got.
[[nodiscard]] Result<std::string> setup(NativeControl& native);

}  // namespace quorl::control
