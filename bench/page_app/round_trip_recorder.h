#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "harness/samples.h"

namespace quorl::bench {

// One phase of the page-API benchmark as the page runs it.
struct RoundTripPhase {
  std::string name;
  std::string command;
  int calls = 0;
  int in_flight = 1;
};

// The phases the page runs, in order, and the arrival time of every call of each phase. Only
// the main thread, which delivers the page's requests, touches it.
class RoundTripRecorder {
 public:
  explicit RoundTripRecorder(std::vector<RoundTripPhase> phases) : phases_(std::move(phases)) {}

  // {"phases":[{"calls","command","inFlight","name"},…]} for the page.
  nlohmann::json plan() const;
  void begin_phase(const std::string& name);
  void arrived();

  // The gaps between consecutive arrivals of a one-at-a-time phase: each is one whole round
  // trip, page to native and back, the page's promise included.
  Samples round_trips(const std::string& phase) const;
  const std::vector<RoundTripPhase>& phases() const { return phases_; }

 private:
  struct Arrivals {
    std::string phase;
    std::vector<Clock::time_point> times;
  };
  std::vector<RoundTripPhase> phases_;
  std::vector<Arrivals> arrivals_;
};

}  // namespace quorl::bench
