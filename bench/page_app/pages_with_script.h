#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/asset_table.h"
#include "framework/context.h"

namespace quorl::bench {

// The client's embedded pages with one of the benchmark's own scripts put first into the head
// of HTML pages (of every one, or of one page only): the same pages, and one script that runs
// before any of theirs. Every other asset is served as the client serves it.
class PagesWithScript final : public fw::AssetProvider {
 public:
  struct Script {
    std::string_view key;        // where the pages ask for it
    std::string_view bench_key;  // the file among the benchmark's pages
    std::string_view only_page;  // the one page that carries it; empty: every HTML page
  };
  explicit PagesWithScript(Script script);

  // The asset, the page with the script when it carries one, or the script itself.
  std::optional<std::string> get(std::string_view key) const override;
  // The client's own hashes and assets: the script is allowed as a file of the pages' origin.
  std::vector<std::string> page_hashes(std::string_view key) const override;
  void iterate(const std::function<void(std::string_view key, std::string_view stored)>& visit)
      const override;
  void setup() override {}

 private:
  bool carries(std::string_view key) const;

  Script script_;
  app::AssetTable client_;
  app::AssetTable bench_;
};

// The page-API stub, put first into every page where the pages are shown by a plain browser.
inline constexpr std::string_view kStubKey = "/bench-page-api-stub.js";
std::shared_ptr<PagesWithScript> stubbed_pages();

// The script that reports its own run, put first into the vault page, and the beacon it asks
// for where there is no page API.
inline constexpr std::string_view kMarkerKey = "/bench-first-script.js";
inline constexpr std::string_view kMarkerBeaconPath = "/bench-first-script-ran";
std::shared_ptr<PagesWithScript> marked_vault_page();

}  // namespace quorl::bench
