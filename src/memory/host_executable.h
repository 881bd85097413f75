#pragma once

#include <filesystem>

#include "support/result.h"

namespace quorl::memory {

// The full path of the running client executable, handed to the memory service so that it can
// find its host. The error is the system's description.
[[nodiscard]] Result<std::filesystem::path> host_executable();

}  // namespace quorl::memory
