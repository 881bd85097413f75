#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "control/run_registry.h"
#include "framework/app.h"

namespace quorl::control {

inline constexpr std::string_view kSessionEvent = "session";

// The pages' view of a run: {admitted, app (always null), ended, failed, lines, running, stage,
// stopping}, keys sorted.
nlohmann::json session_status_json(const EnvironmentRun& run);

// Sends "session" with {id, session} to every page. Call it while holding the registry's mutex,
// so one environment's events reach the framework in the order of its changes. A framework error
// is dropped: sending never fails the caller.
void emit_session(fw::AppHandle& app, std::string_view environment_id, const EnvironmentRun& run);

}  // namespace quorl::control
