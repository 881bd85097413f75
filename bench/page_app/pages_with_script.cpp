/*
 * Serves the client's embedded assets with one benchmark script added. The script's key answers a
 * file from the benchmark's own assets, and each page that carries it gets a script element for
 * that key right after its head tag. The listing and page hashes come from the client's table
 * unchanged. stubbed_pages puts the stub into every .html page, and marked_vault_page puts the
 * marker only into the vault page.
 */
#include "page_app/pages_with_script.h"

#include "page_app/bench_pages.h"

namespace quorl::bench {
namespace {

constexpr std::string_view kHeadTag = "<head>";

// `html` with a script element for `key` right after the opening head tag (or first of all
// when there is none).
std::string with_script(std::string html, std::string_view key) {
  std::string element = "<script src=\"" + std::string(key) + "\"></script>";
  auto head = html.find(kHeadTag);
  std::size_t at = head == std::string::npos ? 0 : head + kHeadTag.size();
  html.insert(at, element);
  return html;
}

}  // namespace

PagesWithScript::PagesWithScript(Script script)
    : script_(script), client_(app::embedded_assets()), bench_(app::bench_page_assets()) {}

bool PagesWithScript::carries(std::string_view key) const {
  // An empty only_page means every key ending in .html carries the script, such as both
  // /vault.html and /index.html.
  return script_.only_page.empty() ? key.ends_with(".html") : key == script_.only_page;
}

std::optional<std::string> PagesWithScript::get(std::string_view key) const {
  // The script's own key is answered first, so it never reaches the client's table.
  if (key == script_.key) return bench_.get(script_.bench_key);
  auto bytes = client_.get(key);
  if (bytes && carries(key)) return with_script(std::move(*bytes), script_.key);
  return bytes;
}

void PagesWithScript::iterate(
    const std::function<void(std::string_view key, std::string_view stored)>& visit) const {
  client_.iterate(visit);
}

std::vector<std::string> PagesWithScript::page_hashes(std::string_view key) const {
  return client_.page_hashes(key);
}

std::shared_ptr<PagesWithScript> stubbed_pages() {
  return std::make_shared<PagesWithScript>(
      PagesWithScript::Script{.key = kStubKey, .bench_key = "/page-api-stub.js"});
}

std::shared_ptr<PagesWithScript> marked_vault_page() {
  return std::make_shared<PagesWithScript>(PagesWithScript::Script{
      .key = kMarkerKey, .bench_key = "/first-script.js", .only_page = "/vault.html"});
}

}  // namespace quorl::bench
