#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace quorl::control {

// The `reasons` of an observation (or of a preparation) as one message: its texts in order,
// one line feed between two; "系统级网络保护尚未就绪。" when that gives nothing.
std::string protection_reasons(const nlohmann::json& value);

}  // namespace quorl::control
