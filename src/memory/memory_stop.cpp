/*
 * Stops the recorded service while holding the service lock: its input is closed, then its end is
 * polled every stop_poll until stop_wait runs out.
 */
#include "memory/memory_stop.h"

#include <thread>

#include "memory/memory_messages.h"

namespace quorl::memory {

Status stop_memory_service(Memory& memory) {
  auto slot = memory.lock();
  if (!slot) return fail(kServiceClosed);
  auto& service = slot->service();
  if (!service) return {};

  service->input->close();
  auto deadline = std::chrono::steady_clock::now() + memory.options().stop_wait;
  for (;;) {
    auto ended = service->has_ended();
    if (!ended) return fail(kServiceClosed);
    if (*ended) {
      service.reset();
      return {};
    }
    // With the defaults of 12 s and 50 ms, about 240 checks run before kStillSaving. The record is
    // then kept, so a later stop can try again.
    if (std::chrono::steady_clock::now() >= deadline) return fail(kStillSaving);
    std::this_thread::sleep_for(memory.options().stop_poll);
  }
}

}  // namespace quorl::memory
