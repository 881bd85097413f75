/*
 * Chooses the core program's path from an override or from the executable folder.
 */
#include "app/core_path.h"

#include <system_error>

namespace quorl::app {

std::filesystem::path resolve_core_path(const std::filesystem::path& executable_dir,
                                        const std::optional<std::string>& quorl_core) {
  if (quorl_core) return std::filesystem::path(*quorl_core);
  auto in_bin = executable_dir / "bin" / "quorl";
  // A failed check does not throw; it only leads to the plain fallback below.
  std::error_code error;
  if (std::filesystem::is_regular_file(in_bin, error)) return in_bin;
  return executable_dir / "quorl";
}

}  // namespace quorl::app
