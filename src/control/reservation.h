#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "support/result.h"

namespace quorl::control {

// Checks the host's answer to "reserve" for the environment `environment_key` in the workspace
// `workspace_path`; answers the reserved run ID, hyphenated lower-case.
[[nodiscard]] Result<std::string> parse_reservation(const nlohmann::json& response,
                                                    std::string_view environment_key,
                                                    std::string_view workspace_path);

}  // namespace quorl::control
