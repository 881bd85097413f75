#pragma once

#include <chrono>
#include <functional>

namespace quorl::test {

// Polls `done` until it holds, or until `limit` has passed (then false). For waiting on another
// process, whose progress a test cannot be told of directly.
bool eventually(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(20));

}  // namespace quorl::test
