#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorl::memory {

// The canonical text (hyphenated, lower-case 8-4-4-4-12) of a UUID written in one of its usual
// forms: 32 hexadecimal digits, hyphenated, hyphenated in braces, or "urn:uuid:" + hyphenated;
// digits of either case. Nothing for anything else.
std::optional<std::string> canonical_uuid(std::string_view text);

}  // namespace quorl::memory
