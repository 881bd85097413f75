#pragma once

#include <string>
#include <string_view>

namespace quorl::embed {

// The content-security-policy source that admits a script with exactly these bytes:
// "'sha256-" + standard Base64 (padded) of its SHA-256 digest + "'", 53 characters.
std::string sha256_source(std::string_view script);

}  // namespace quorl::embed
