#pragma once

#include <cstdint>
#include <filesystem>

#include "support/result.h"

namespace quorl::standin {

struct TreeSize {
  std::int64_t files = 0;
  std::int64_t bytes = 0;
  bool operator==(const TreeSize&) const = default;
};

// The regular files of a profile tree. Browser caches are left out, and so is everything
// that is neither a regular file nor a folder: symbolic links are never followed, so a
// backup cannot pull in or restore over files outside the profile. A missing root is empty.
[[nodiscard]] Result<TreeSize> measure_tree(const std::filesystem::path& root);

// Copies the same selection of files into `to`, which must not exist yet.
[[nodiscard]] Status copy_tree(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace quorl::standin
