/*
 * The exit status is kept once it has been seen, and the service lock is refused for good after a
 * holder failed.
 */
#include "memory/memory_state.h"

namespace quorl::memory {

Result<bool> MemoryService::has_ended() {
  if (exit_status) return true;
  auto status = QUORL_TRY(child.try_wait());
  if (!status) return false;
  exit_status = *status;
  return true;
}

std::optional<ServiceSlot> Memory::lock() {
  std::unique_lock lock(mutex_);
  if (poison_.is_set()) return std::nullopt;
  return ServiceSlot(*this, std::move(lock));
}

}  // namespace quorl::memory
