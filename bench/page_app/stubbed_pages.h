#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/asset_table.h"
#include "framework/context.h"

namespace quorl::bench {

inline constexpr std::string_view kStubKey = "/bench-page-api-stub.js";

// The client's embedded pages as a plain browser gets them over loopback HTTP: every HTML page
// carries the page-API stub first in its head; every other asset is served as the client
// serves it.
class StubbedPages final : public fw::AssetProvider {
 public:
  StubbedPages();

  void setup() override {}
  std::optional<std::string> get(std::string_view key) const override;
  void iterate(const std::function<void(std::string_view key, std::string_view stored)>& visit)
      const override;
  std::vector<std::string> page_hashes(std::string_view key) const override;

 private:
  app::AssetTable client_;
  app::AssetTable bench_;
};

}  // namespace quorl::bench
