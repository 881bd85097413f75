#pragma once

#include <string>
#include <string_view>

#include "core/core_state.h"
#include "support/result.h"

namespace quorl::core {

// The programs the core program relies on: the proxy engine the user picked, and the browser
// that environments run.

[[nodiscard]] Result<std::string> core_set(const Core& core, std::string_view path);
[[nodiscard]] Result<std::string> chrome_prepare(const Core& core);

}  // namespace quorl::core
