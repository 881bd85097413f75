#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>

#include "host_settings.h"

namespace quorl::standin::control {

// The system-control host as the library sees it: it reserves, starts, observes and stops run
// generations of environments, and keeps them for the life of the library.
class SimulatedHost {
 public:
  // The reply text to one request text, or nothing for a NULL reply.
  std::optional<std::string> answer(const std::string& request_text, const HostSettings& settings,
                                    const Fault* fault);
  // The reply text of the prepare entry, or nothing for a NULL reply.
  std::optional<std::string> prepare(const HostSettings& settings, const Fault* fault);

 private:
  struct Run {
    std::string environment_id;
    std::string phase;
  };

  json act(const json& request, const HostSettings& settings);
  json heartbeat();
  json status(const json& request, const HostSettings& settings);
  json reserve(const json& request, const HostSettings& settings);
  json start(const json& request, const HostSettings& settings);
  json stop(const json& request, const HostSettings& settings);
  std::string new_run_id();

  std::mutex mutex_;
  std::map<std::string, Run> runs_;
  std::mt19937_64 random_{std::random_device{}()};
};

// The operation named by a request text ("" when it names none).
std::string operation_of(const json& request);

}  // namespace quorl::standin::control
