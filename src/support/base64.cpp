/*
 * Encodes bytes to base64 in the standard or the URL-safe alphabet. Decoding accepts only the
 * padded standard form and refuses any text that is not the exact encoding of some bytes.
 */
#include "support/base64.h"

#include <array>
#include <cstdint>

namespace quorl::base64 {
namespace {

constexpr std::string_view kStandard =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kUrlSafe =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string encode_with(std::string_view bytes, std::string_view alphabet, bool pad) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  auto byte = [&](size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at]));
  };
  for (; i + 3 <= bytes.size(); i += 3) {
    std::uint32_t group = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    for (int shift = 18; shift >= 0; shift -= 6) out += alphabet[(group >> shift) & 0x3F];
  }
  size_t rest = bytes.size() - i;
  if (rest == 0) return out;
  // In the tail, missing bytes count as zero. For example, the single byte 0x4D gives group
  // 0x4D0000, then the characters "TQ", then "==" when padding is on.
  std::uint32_t group = byte(i) << 16 | (rest == 2 ? byte(i + 1) << 8 : 0);
  out += alphabet[(group >> 18) & 0x3F];
  out += alphabet[(group >> 12) & 0x3F];
  if (rest == 2) out += alphabet[(group >> 6) & 0x3F];
  if (pad) out.append(rest == 1 ? 2 : 1, '=');
  return out;
}

int value_of(char c) {
  auto at = kStandard.find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

}  // namespace

std::string encode(std::string_view bytes) {
  return encode_with(bytes, kStandard, true);
}

std::string encode_url_unpadded(std::string_view bytes) {
  return encode_with(bytes, kUrlSafe, false);
}

std::optional<std::string> decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t group = 0;
  int bits = 0;
  // Each character adds 6 bits, and a byte is emitted whenever 8 are held. So four characters give
  // three bytes, and "TQ" gives one byte with 4 bits left over.
  for (size_t i = 0; i < text.size() - padding; ++i) {
    int value = value_of(text[i]);
    if (value < 0) return std::nullopt;
    group = group << 6 | static_cast<std::uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((group >> bits) & 0xFF);
    }
  }
  // Leftover bits must be zero, or two texts would decode to the same bytes.
  if (bits > 0 && (group & ((1u << bits) - 1)) != 0) return std::nullopt;
  return out;
}

}  // namespace quorl::base64
