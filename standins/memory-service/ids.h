#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace memory_standin {

// A new identifier: the prefix, "-", and 12 random hexadecimal digits ("rec-3f09a1c2b4d5").
std::string new_id(std::string_view prefix);
// Bytes as lower-case hexadecimal digits, two a byte.
std::string hex_of(std::span<const unsigned char> bytes);
// `count` random bytes as hexadecimal digits.
std::string random_hex(std::size_t count);
// A new random UUID in lower-case hyphenated form.
std::string new_uuid();

}  // namespace memory_standin
