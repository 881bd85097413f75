/*
 * Makes random identifiers from OpenSSL's RAND_bytes: hex strings, prefixed ids and version 4
 * UUIDs. append_hex writes every one of them in lower-case hex.
 */
#include "ids.h"

#include <openssl/rand.h>

#include <array>
#include <vector>

namespace memory_standin {
namespace {

template <std::size_t N>
std::array<unsigned char, N> random_bytes() {
  std::array<unsigned char, N> bytes{};
  RAND_bytes(bytes.data(), static_cast<int>(bytes.size()));
  return bytes;
}

void append_hex(std::string& text, unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  // High nibble first, so byte 0x3f becomes "3f".
  text.push_back(kHex[byte >> 4]);
  text.push_back(kHex[byte & 15]);
}

}  // namespace

std::string hex_of(std::span<const unsigned char> bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (unsigned char byte : bytes) append_hex(text, byte);
  return text;
}

std::string random_hex(std::size_t count) {
  std::vector<unsigned char> bytes(count);
  RAND_bytes(bytes.data(), static_cast<int>(bytes.size()));
  return hex_of(bytes);
}

std::string new_id(std::string_view prefix) {
  // Six random bytes give the twelve hex digits after the prefix.
  return std::string(prefix) + "-" + random_hex(6);
}

std::string new_uuid() {
  auto bytes = random_bytes<16>();
  // Sets the version nibble to 4 and the variant bits to binary 10, as random UUIDs require.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Hyphens before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping.
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    append_hex(text, bytes[i]);
  }
  return text;
}

}  // namespace memory_standin
