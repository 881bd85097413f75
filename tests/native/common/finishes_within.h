#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

#include "common/ready_within.h"

namespace quorl::test {

// Runs `work` on a thread of its own and answers its result, or nothing once `limit` has passed.
// For a step that should end at once: a regression that makes it hang then fails its own test
// within seconds, by name, instead of holding the run until the test runner's timeout. A stuck
// `work` is left behind, so it must own everything it touches (capture by value); unlike a
// future of std::async, whose end waits for its work, nothing here waits for it.
template <class Work>
std::optional<std::invoke_result_t<Work>> finishes_within(std::chrono::milliseconds limit,
                                                          Work work) {
  using Value = std::invoke_result_t<Work>;
  auto promise = std::make_shared<std::promise<Value>>();
  auto future = promise->get_future();
  std::thread([promise, work = std::move(work)]() mutable { promise->set_value(work()); }).detach();
  if (!ready_within(future, limit)) return std::nullopt;
  return future.get();
}

}  // namespace quorl::test
