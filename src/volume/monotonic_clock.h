#pragma once

#include <compare>
#include <cstdint>

namespace quorl::volume {

// An instant of the monotonic uptime clock, which stands still while the computer sleeps.
struct MonotonicInstant {
  std::int64_t seconds = 0;
  std::int32_t nanoseconds = 0;
  auto operator<=>(const MonotonicInstant&) const = default;
};

MonotonicInstant monotonic_now();
MonotonicInstant plus_seconds(MonotonicInstant instant, std::int64_t seconds);

}  // namespace quorl::volume
