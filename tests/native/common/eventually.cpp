/*
 * Polls a condition every five milliseconds until it holds or a steady-clock deadline passes.
 */
#include "common/eventually.h"

#include <thread>

namespace quorl::test {

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    // Checked only after done fails, so even a zero limit still calls done once.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace quorl::test
