#pragma once

#include <string_view>

#include "support/result.h"

namespace quorl::control {

// Bringing a running environment's window to the front is not offered on this system: always
// refuses, telling a well-formed identifier from a malformed one.
[[nodiscard]] Status show_environment(std::string_view id);

}  // namespace quorl::control
