#pragma once

#include <span>
#include <string>
#include <string_view>

namespace quorl::standin {

struct Region {
  std::string_view code;
  std::string_view name;  // Chinese name, used in texts and default names
  std::string_view default_locale;
};

// The regions that may be chosen, in the order the pages list them.
std::span<const Region> regions();

const Region* find_region(std::string_view code);

// Offline stand-in for detecting a node's exit region: the host's country-code top-level
// domain when it is one of the regions, else "us". Deterministic by design; nothing goes
// out on the network.
std::string detect_region(std::string_view host);

}  // namespace quorl::standin
