#pragma once

#include "memory/memory_state.h"
#include "support/result.h"

namespace quorl::memory {

// Asks a running service to finish by closing its input and waits for it to end (the stop
// wait, polled every stop poll); it is never signalled. Nothing to do when none runs. A
// service still running at the deadline stays recorded, its input closed.
[[nodiscard]] Status stop_memory_service(Memory& memory);

}  // namespace quorl::memory
