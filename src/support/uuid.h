#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorl::uuid {

using Bytes = std::array<std::uint8_t, 16>;

// A new random UUID (version 4, RFC 4122 variant) from the system's secure random source.
Bytes random_v4();

// Hyphenated lower-case text: 8-4-4-4-12 hexadecimal digits.
std::string format(const Bytes& uuid);

// Reads a UUID written hyphenated, as 32 plain digits, in braces or after "urn:uuid:" (the
// prefix in any letter case), digits in either case; nothing for anything else.
std::optional<Bytes> parse(std::string_view text);

// The text as a hyphenated lower-case UUID, or nothing when it does not read as one.
std::optional<std::string> canonical(std::string_view text);

}  // namespace quorl::uuid
