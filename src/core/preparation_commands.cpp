/*
 * Runs the core program once to record a proxy engine path or to prepare the browser, with no
 * standard input.
 */
#include "core/preparation_commands.h"

#include <optional>

#include "core/core_runner.h"

namespace quorl::core {

Result<std::string> core_set(const Core& core, std::string_view path) {
  return run_core_program(core, {"core", "set", std::string(path)}, std::nullopt);
}

Result<std::string> chrome_prepare(const Core& core) {
  return run_core_program(core, {"chrome", "prepare"}, std::nullopt);
}

}  // namespace quorl::core
