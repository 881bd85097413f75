#pragma once

#include <chrono>
#include <future>

namespace quorl::test {

// True once `future` is ready, false when `limit` passes first: a test asserts on it before it
// takes the value, so a result that never comes fails the test instead of hanging it.
template <class Future>
bool ready_within(const Future& future,
                  std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  return future.wait_for(limit) == std::future_status::ready;
}

}  // namespace quorl::test
