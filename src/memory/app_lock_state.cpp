/*
 * Wraps memory_request for one fixed method with an empty argument array; the result, value or
 * error, is discarded.
 */
#include "memory/app_lock_state.h"

#include "memory/memory_request.h"

namespace quorl::memory {

void send_app_lock_state(fw::AppHandle& app, Memory& memory) {
  (void)memory_request(app, memory, "appLockState", json::array());
}

}  // namespace quorl::memory
