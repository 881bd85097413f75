#include "harness/samples.h"

#include <algorithm>
#include <cmath>

namespace quorl::bench {

Duration Samples::percentile(double fraction) const {
  if (values_.empty()) return Duration::zero();
  std::vector<Duration> sorted = values_;
  std::ranges::sort(sorted);
  // Nearest rank: the smallest value with at least `fraction` of the samples at or below it.
  auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(sorted.size())));
  return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

double ratio(Duration measured, Duration baseline) {
  if (baseline.count() == 0) return 0.0;
  return static_cast<double>(measured.count()) / static_cast<double>(baseline.count());
}

}  // namespace quorl::bench
