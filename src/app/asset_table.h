#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/context.h"

namespace quorl::app {

// One embedded file: its key ("/" + path under the front-end folder) and its Brotli stream.
struct AssetEntry {
  std::string_view key;
  std::string_view stored;
  std::size_t unpacked_size = 0;
};

// The hash sources of one HTML page's inline scripts.
struct PageHashes {
  std::string_view page;
  std::span<const std::string_view> sources;
};

// The table as the build lays it out: every list sorted by key, fixed for the life of the
// process.
struct AssetData {
  std::span<const AssetEntry> entries;
  // "'sha256-…'" of every script file, ascending.
  std::span<const std::string_view> script_hashes;
  std::span<const PageHashes> page_inline_hashes;
};

// The front-end folder, generated at build time.
const AssetData& embedded_assets();

// Serves the pages from the compressed table. Nothing is cached: every get unpacks anew into
// memory owned by the caller, so the table stays compressed for the life of the process.
class AssetTable final : public fw::AssetProvider {
 public:
  // `data` must outlive the table (the embedded data lives as long as the process).
  explicit AssetTable(const AssetData& data) : data_(data) {}

  void setup() override {}
  std::optional<std::string> get(std::string_view key) const override;
  void iterate(const std::function<void(std::string_view key, std::string_view stored)>& visit)
      const override;
  // Every script file's hash, then the page's own inline-script hashes.
  std::vector<std::string> page_hashes(std::string_view key) const override;

 private:
  const AssetEntry* find(std::string_view key) const;

  AssetData data_;
};

}  // namespace quorl::app
