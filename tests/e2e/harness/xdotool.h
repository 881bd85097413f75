#pragma once

#include <string>
#include <vector>

#include "support/result.h"

namespace quorl::e2e {

// Runs xdotool on the test's display, for what only a real pointer or keyboard does (native
// dialogs, the engine's own click counting); answers its standard output.
[[nodiscard]] Result<std::string> xdotool(const std::vector<std::string>& args);

}  // namespace quorl::e2e
