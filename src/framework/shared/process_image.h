#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace quorl::fw {

// The process's own argument list, program name first, as it was started.
std::vector<std::string> process_arguments();

// True when `flag` is one of the arguments after the program name.
bool has_argument(const std::vector<std::string>& arguments, std::string_view flag);

// Replaces the process image with a fresh start of the same executable, same arguments and
// same environment. Every inherited descriptor is closed by the exec. Returns only on failure.
[[nodiscard]] Status restart_process(const std::vector<std::string>& arguments);

}  // namespace quorl::fw
