#pragma once

#include <chrono>
#include <vector>

#include "support/result.h"

namespace quorl::bench {

using Duration = std::chrono::nanoseconds;
using Clock = std::chrono::steady_clock;

// The timings of one measured operation, one per repetition.
class Samples {
 public:
  void add(Duration duration) { values_.push_back(duration); }
  // Times `operation` (which answers a Status) and keeps the time only when it succeeded.
  template <class Operation>
  [[nodiscard]] Status add_timed(Operation&& operation);

  // The nearest-rank percentile, `fraction` in [0, 1]; zero when nothing was measured.
  Duration percentile(double fraction) const;
  Duration median() const { return percentile(0.5); }

 private:
  std::vector<Duration> values_;
};

// How long `operation` took, on the monotonic clock.
template <class Operation>
Duration time_once(Operation&& operation) {
  auto start = Clock::now();
  operation();
  return std::chrono::duration_cast<Duration>(Clock::now() - start);
}

template <class Operation>
Status Samples::add_timed(Operation&& operation) {
  Status status;
  Duration duration = time_once([&] { status = operation(); });
  if (status) add(duration);
  return status;
}

// `measured` / `baseline`; zero when the baseline is zero.
double ratio(Duration measured, Duration baseline);

}  // namespace quorl::bench
