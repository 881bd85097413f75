#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/asset_table.h"
#include "framework/context.h"

namespace quorl::bench {

// The script that reports its own run, and the beacon it asks for where there is no page API.
inline constexpr std::string_view kMarkerKey = "/bench-first-script.js";
inline constexpr std::string_view kMarkerBeaconPath = "/bench-first-script-ran";

// The client's embedded pages, with the marker script put first into the vault page's head:
// the same page, and one script that says when the first script runs. Every other asset is
// served as the client serves it.
class MarkedVaultPage final : public fw::AssetProvider {
 public:
  MarkedVaultPage();

  void setup() override {}
  std::optional<std::string> get(std::string_view key) const override;
  void iterate(const std::function<void(std::string_view key, std::string_view stored)>& visit)
      const override;
  std::vector<std::string> page_hashes(std::string_view key) const override;

 private:
  app::AssetTable client_;
  app::AssetTable bench_;
};

// `html` with the marker's script element right after the opening head tag (or first of all
// when there is none).
std::string with_marker(std::string html);

}  // namespace quorl::bench
