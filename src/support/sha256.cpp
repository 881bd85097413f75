/*
 * Hashes bytes with OpenSSL's one-shot SHA256 into a fixed 32-byte array; hex and bytes each hash
 * their input afresh and re-encode that array.
 */
#include "support/sha256.h"

#include <openssl/sha.h>

namespace quorl::sha256 {

Digest digest(std::string_view bytes) {
  Digest out{};
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out.data());
  return out;
}

std::string hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(64);
  for (std::uint8_t byte : digest(bytes)) {
    // High nibble first, so a byte 0xA7 becomes "a7".
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
  }
  return out;
}

std::string bytes(std::string_view data) {
  auto d = digest(data);
  return std::string(reinterpret_cast<const char*>(d.data()), d.size());
}

}  // namespace quorl::sha256
