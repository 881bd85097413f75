#include "volume/monotonic_clock.h"

#include <time.h>

namespace quorl::volume {

MonotonicInstant monotonic_now() {
  // CLOCK_MONOTONIC does not advance while the system is suspended, like the uptime clock the
  // grace period is defined on: a sleeping computer does not use up the 60 seconds.
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return {.seconds = static_cast<std::int64_t>(now.tv_sec),
          .nanoseconds = static_cast<std::int32_t>(now.tv_nsec)};
}

MonotonicInstant plus_seconds(MonotonicInstant instant, std::int64_t seconds) {
  instant.seconds += seconds;
  return instant;
}

}  // namespace quorl::volume
