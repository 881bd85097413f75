#pragma once

#include <filesystem>

#include "support/result.h"

namespace quorl::vault {

enum class Mounted { Yes, No };

// Whether a file system is mounted on the directory `path`: its device differs from its
// parent's. Anything but a directory there (a file, a symbolic link) is refused.
[[nodiscard]] Result<Mounted> is_mount_point(const std::filesystem::path& path);

}  // namespace quorl::vault
