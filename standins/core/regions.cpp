/*
 * Holds the fixed list of selectable regions, looks one up by its exact code and guesses a host's
 * region from its last domain label.
 */
#include "regions.h"

#include <array>

namespace quorl::standin {

namespace {

constexpr std::array kRegions = {
    Region{"us", "美国", "en-US"},   Region{"mx", "墨西哥", "es-MX"}, Region{"hk", "香港", "zh-HK"},
    Region{"sg", "新加坡", "en-SG"}, Region{"jp", "日本", "ja-JP"},
};

}  // namespace

std::span<const Region> regions() {
  return kRegions;
}

const Region* find_region(std::string_view code) {
  for (const auto& region : kRegions) {
    if (region.code == code) return &region;
  }
  return nullptr;
}

std::string detect_region(std::string_view host) {
  const auto dot = host.rfind('.');
  if (dot != std::string_view::npos) {
    std::string suffix(host.substr(dot + 1));
    // The last label is lower-cased in ASCII: "node.example.JP" gives "jp", while "example.com" or
    // a host with no dot gives "us".
    for (char& c : suffix) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (find_region(suffix) != nullptr) return suffix;
  }
  return "us";
}

}  // namespace quorl::standin
