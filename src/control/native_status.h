#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "control/native_library.h"
#include "support/result.h"

namespace quorl::control {

// One "status" request: the host's overall view (neither identifier), an environment's, or one
// run generation's. Answers the observation; refuses one of another run generation.
[[nodiscard]] Result<nlohmann::json> observe_native_status(
    NativeControl& native, const std::optional<std::string>& environment_key,
    const std::optional<std::string>& run_id);

}  // namespace quorl::control
