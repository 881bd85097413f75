#pragma once

#include "framework/app.h"
#include "memory/memory_state.h"

namespace quorl::memory {

// The body of the thread started right after the workspace opens: tells the memory service
// the app-lock state ("appLockState" with no arguments), which normally starts the service.
// The answer, whatever it is, is dropped.
void send_app_lock_state(fw::AppHandle& app, Memory& memory);

}  // namespace quorl::memory
