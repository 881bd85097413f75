#pragma once

#include <filesystem>

#include "support/result.h"

namespace quorl::vault {

// Makes sure `folder` is a private folder: a real directory (no symbolic link) that grants
// nothing to group or others. A missing one is created with mode 0700 (its parent must exist);
// an existing one is accepted as it is, never repaired, and its owner is not looked at.
[[nodiscard]] Status ensure_private_dir(const std::filesystem::path& folder);

}  // namespace quorl::vault
