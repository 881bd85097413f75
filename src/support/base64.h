#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorl::base64 {

// Standard alphabet with "=" padding (RFC 4648 section 4).
std::string encode(std::string_view bytes);

// URL-safe alphabet ("-" and "_") without padding (RFC 4648 section 5).
std::string encode_url_unpadded(std::string_view bytes);

// Strict decoding of the standard alphabet with padding: nothing for any other character,
// a wrong length, misplaced padding or non-zero bits left over in the last character.
std::optional<std::string> decode(std::string_view text);

}  // namespace quorl::base64
