#pragma once

#include <cstdint>
#include <filesystem>

#include "support/result.h"

namespace quorl::vault {

// Checks that the system really mounted `image` at `folder`, makes the folder private, lays
// out the volume's own folders and answers the volume's device number.
[[nodiscard]] Result<std::int64_t> confirm_mount(const std::filesystem::path& folder,
                                                 const std::filesystem::path& image);

}  // namespace quorl::vault
