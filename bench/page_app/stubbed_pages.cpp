/*
 * Serves the client's embedded assets with a script tag for the stub inserted right after the
 * first <head> of every .html asset. The stub itself is served at kStubKey from the benchmark's
 * assets. Listing and hashes are the client's, unchanged.
 */
#include "page_app/stubbed_pages.h"

#include "page_app/bench_pages.h"

namespace quorl::bench {
namespace {

constexpr std::string_view kHeadTag = "<head>";

std::string with_stub(std::string html) {
  std::string element = "<script src=\"" + std::string(kStubKey) + "\"></script>";
  auto head = html.find(kHeadTag);
  // Without a <head>, the tag goes at the very start. '<html><head><title>' becomes
  // '<html><head><script src=...></script><title>'.
  std::size_t at = head == std::string::npos ? 0 : head + kHeadTag.size();
  html.insert(at, element);
  return html;
}

}  // namespace

StubbedPages::StubbedPages() : client_(app::embedded_assets()), bench_(app::bench_page_assets()) {}

std::optional<std::string> StubbedPages::get(std::string_view key) const {
  // The stub key is checked before the client table, so it takes precedence over any client asset
  // with that key.
  if (key == kStubKey) return bench_.get("/page-api-stub.js");
  auto bytes = client_.get(key);
  if (bytes && key.ends_with(".html")) return with_stub(std::move(*bytes));
  return bytes;
}

void StubbedPages::iterate(
    const std::function<void(std::string_view key, std::string_view stored)>& visit) const {
  client_.iterate(visit);
}

std::vector<std::string> StubbedPages::page_hashes(std::string_view key) const {
  return client_.page_hashes(key);
}

}  // namespace quorl::bench
