#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorl::standin {

// Decodes base64 as share links carry it: the standard or the URL-safe alphabet, padded or
// not. Nothing when the text is not base64 (white space included).
std::optional<std::string> decode_link_base64(std::string_view text);

}  // namespace quorl::standin
