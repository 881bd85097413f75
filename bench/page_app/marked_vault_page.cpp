/*
 * Combines two asset tables. The marker key answers the benchmark's first-script.js, the vault
 * page comes from the client's table with the marker element inserted, and every other key, the
 * listing and page hashes are the client's.
 */
#include "page_app/marked_vault_page.h"

#include "page_app/bench_pages.h"

namespace quorl::bench {
namespace {

constexpr std::string_view kVaultPageKey = "/vault.html";
constexpr std::string_view kHeadTag = "<head>";

}  // namespace

MarkedVaultPage::MarkedVaultPage()
    : client_(app::embedded_assets()), bench_(app::bench_page_assets()) {}

std::optional<std::string> MarkedVaultPage::get(std::string_view key) const {
  if (key == kMarkerKey) return bench_.get("/first-script.js");
  auto bytes = client_.get(key);
  if (bytes && key == kVaultPageKey) return with_marker(std::move(*bytes));
  return bytes;
}

void MarkedVaultPage::iterate(
    const std::function<void(std::string_view key, std::string_view stored)>& visit) const {
  client_.iterate(visit);
}

std::vector<std::string> MarkedVaultPage::page_hashes(std::string_view key) const {
  return client_.page_hashes(key);
}

std::string with_marker(std::string html) {
  std::string element = "<script src=\"" + std::string(kMarkerKey) + "\"></script>";
  auto head = html.find(kHeadTag);
  // For "<html><head>" the tag is found at 6, so the element goes in at 12, right after it; with
  // no head tag it goes in at 0.
  std::size_t at = head == std::string::npos ? 0 : head + kHeadTag.size();
  html.insert(at, element);
  return html;
}

}  // namespace quorl::bench
