#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorl::sha256 {

using Digest = std::array<std::uint8_t, 32>;

Digest digest(std::string_view bytes);

// The digest as 64 lower-case hexadecimal digits.
std::string hex(std::string_view bytes);

// The digest's 32 bytes as a string, for encoders that take bytes.
std::string bytes(std::string_view data);

}  // namespace quorl::sha256
