#pragma once

#include <nlohmann/json.hpp>

#include "control/native_library.h"
#include "support/result.h"

namespace quorl::control {

using json = nlohmann::json;

// The limits of one exchange with the library, in bytes (a text of exactly the limit passes).
inline constexpr size_t kMaxRequestBytes = 16384;
inline constexpr size_t kMaxReplyBytes = 32768;

// Sends one request object (written compact with sorted keys) through the library's call entry
// and answers the reply's `response` object exactly as received, once its envelope, schema and
// outcome type are sound. The caller compares the outcome with its operation's own.
// The calling thread waits for the library with no time limit; no lock is taken.
[[nodiscard]] Result<json> native_call(NativeControl& native, json request);

}  // namespace quorl::control
