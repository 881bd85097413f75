#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorl::standin::control {

// Appends one received request (or "prepare") as a line of the log file, when there is one.
void log_request(const std::optional<std::string>& log_path, std::string_view request);

}  // namespace quorl::standin::control
