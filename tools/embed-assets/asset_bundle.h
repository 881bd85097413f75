#pragma once

#include <map>
#include <span>
#include <string>
#include <vector>

#include "source_files.h"
#include "support/result.h"

namespace quorl::embed {

struct PackedAsset {
  std::string key;
  std::string stored;  // one Brotli stream
  size_t unpacked_size = 0;
};

// What the asset table holds, before it is written out as source.
struct AssetBundle {
  std::vector<PackedAsset> assets;         // sorted by key
  std::vector<std::string> script_hashes;  // one per ".js" asset, sorted ascending
  std::map<std::string, std::vector<std::string>> page_inline_hashes;  // per ".html" asset
};

// Reads, hashes and compresses every file under the roots.
[[nodiscard]] Result<AssetBundle> pack_assets(std::span<const AssetRoot> roots);

}  // namespace quorl::embed
