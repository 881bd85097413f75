#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "support/result.h"

namespace quorl::embed {

// A folder whose files become assets; their keys are "/" + key_prefix + relative path.
struct AssetRoot {
  std::filesystem::path folder;
  // Empty, or a folder name such as "memory" (a trailing "/" is optional).
  std::string key_prefix;
};

struct SourceFile {
  std::string key;
  std::filesystem::path path;
};

// Every file under the roots, sorted by key. Two files that would share a key, a root that is
// not a folder, or an entry that is neither a folder nor a regular file are failures.
[[nodiscard]] Result<std::vector<SourceFile>> collect_source_files(
    std::span<const AssetRoot> roots);

}  // namespace quorl::embed
