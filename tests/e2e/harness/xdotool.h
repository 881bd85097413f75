#pragma once

#include <string>
#include <vector>

#include "support/result.h"

namespace quorl::e2e {

// Runs xdotool on the test's display, for what only a real pointer or keyboard does (native
// dialogs, the engine's own click counting); answers its standard output.
[[nodiscard]] Result<std::string> xdotool(const std::vector<std::string>& args);

// The client's window ("Quorl"), by xdotool's id for it.
[[nodiscard]] Result<std::string> client_window();

// Presses keys on the real keyboard into the client's window, focused first, one after the
// other (xdotool's key names: "Return", "Tab", "shift+Tab").
[[nodiscard]] Status press_keys_in_client(const std::vector<std::string>& keys);

}  // namespace quorl::e2e
