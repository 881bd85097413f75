/*
 * Holds the page's phase plan and timestamps each ping under the phase the page began most
 * recently, then turns one phase's timestamps into gaps between consecutive calls.
 */
#include "page_app/round_trip_recorder.h"

#include <algorithm>

namespace quorl::bench {

nlohmann::json RoundTripRecorder::plan() const {
  nlohmann::json phases = nlohmann::json::array();
  for (const auto& phase : phases_)
    phases.push_back({{"name", phase.name},
                      {"command", phase.command},
                      {"calls", phase.calls},
                      {"inFlight", phase.in_flight}});
  return {{"phases", phases}};
}

void RoundTripRecorder::begin_phase(const std::string& name) {
  arrivals_.push_back({.phase = name, .times = {}});
}

void RoundTripRecorder::arrived() {
  // Pings that arrive before any begin_phase are dropped.
  if (!arrivals_.empty()) arrivals_.back().times.push_back(Clock::now());
}

Samples RoundTripRecorder::round_trips(const std::string& phase) const {
  Samples samples;
  // Only the first list with that name is used. Fewer than two arrivals give no samples; 3000
  // arrivals give 2999 gaps.
  auto found = std::ranges::find(arrivals_, phase, &Arrivals::phase);
  if (found == arrivals_.end()) return samples;
  for (std::size_t i = 1; i < found->times.size(); ++i)
    samples.add(std::chrono::duration_cast<Duration>(found->times[i] - found->times[i - 1]));
  return samples;
}

}  // namespace quorl::bench
