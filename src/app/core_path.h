#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quorl::app {

// Where the core program lies: `QUORL_CORE` when present at all (even empty, untested), else
// "bin/quorl" under the executable folder when that is a regular file (links followed), else
// "quorl" directly under the executable folder, untested.
std::filesystem::path resolve_core_path(const std::filesystem::path& executable_dir,
                                        const std::optional<std::string>& quorl_core);

}  // namespace quorl::app
