#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "support/uuid.h"

namespace quorl::control {

// Reads a text as a UUID in any of its standard forms: 32 hexadecimal digits, hyphenated
// 8-4-4-4-12, that form in braces, or the RFC 4122 URN form with its prefix in any letter case;
// digits in either case.
std::optional<uuid::Bytes> read_uuid(std::string_view text);

// The text as a hyphenated lower-case UUID, or nothing when it does not read as one.
std::optional<std::string> canonical_uuid(std::string_view text);

}  // namespace quorl::control
