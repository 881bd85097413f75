#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/result.h"

namespace quorl::vault {

// The names of the entries of `folder` in the system's listing order, without "." and "..".
// A folder that cannot be opened or read gives the system's error text.
[[nodiscard]] Result<std::vector<std::string>> folder_entries(const std::filesystem::path& folder);

}  // namespace quorl::vault
