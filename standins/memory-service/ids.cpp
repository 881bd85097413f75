#include "ids.h"

#include <openssl/rand.h>

#include <array>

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
  text.push_back(kHex[byte >> 4]);
  text.push_back(kHex[byte & 15]);
}

}  // namespace

std::string new_id(std::string_view prefix) {
  std::string id(prefix);
  id.push_back('-');
  for (unsigned char byte : random_bytes<6>()) append_hex(id, byte);
  return id;
}

std::string new_uuid() {
  auto bytes = random_bytes<16>();
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    append_hex(text, bytes[i]);
  }
  return text;
}

}  // namespace memory_standin
