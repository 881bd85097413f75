/*
 * Converts 16-byte UUIDs to and from text. random_v4 fills bytes from OpenSSL's generator and
 * stamps version and variant, and format writes the hyphenated form. parse strips a URN prefix or
 * braces before checking the hyphen layout and reading hex pairs, so canonical's round trip
 * lower-cases any accepted form.
 */
#include "support/uuid.h"

#include <cctype>

#include <openssl/rand.h>

#include <cstdlib>

namespace quorl::uuid {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<Bytes> parse_digits(std::string_view digits) {
  if (digits.size() != 32) return std::nullopt;
  Bytes out{};
  for (size_t i = 0; i < 16; ++i) {
    int high = hex_value(digits[2 * i]);
    int low = hex_value(digits[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // The first digit of each pair is the high nibble.
    out[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return out;
}

std::optional<Bytes> parse_hyphenated(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  std::string digits;
  for (size_t i = 0; i < text.size(); ++i) {
    bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
    // Hyphens must sit exactly at 8, 13, 18 and 23 and nowhere else; the other 32 characters go to
    // parse_digits, which checks them as hex.
    if (hyphen_place != (text[i] == '-')) return std::nullopt;
    if (!hyphen_place) digits += text[i];
  }
  return parse_digits(digits);
}

}  // namespace

Bytes random_v4() {
  Bytes out{};
  // RAND_bytes only fails when the system's entropy source is gone; nothing sound is left then.
  if (RAND_bytes(out.data(), static_cast<int>(out.size())) != 1) std::abort();
  // The high nibble of byte 6 becomes 4, the version; the top two bits of byte 8 become 10, the
  // RFC 4122 variant.
  out[6] = static_cast<std::uint8_t>((out[6] & 0x0F) | 0x40);
  out[8] = static_cast<std::uint8_t>((out[8] & 0x3F) | 0x80);
  return out;
}

std::string format(const Bytes& uuid) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (size_t i = 0; i < uuid.size(); ++i) {
    // Hyphens before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping.
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kDigits[uuid[i] >> 4];
    out += kDigits[uuid[i] & 0x0F];
  }
  return out;
}

// The URN prefix of RFC 4122, whose letters may come in either case.
bool has_urn_prefix(std::string_view text) {
  constexpr std::string_view kUrn = "urn:uuid:";
  if (text.size() < kUrn.size()) return false;
  for (size_t i = 0; i < kUrn.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != kUrn[i]) return false;
  return true;
}

std::optional<Bytes> parse(std::string_view text) {
  constexpr size_t kUrnLength = 9;
  // After the prefix only the 36-character hyphenated form is read, so braces or plain digits
  // behind "urn:uuid:" are refused.
  if (has_urn_prefix(text)) return parse_hyphenated(text.substr(kUrnLength));
  if (text.size() == 38 && text.front() == '{' && text.back() == '}')
    return parse_hyphenated(text.substr(1, 36));
  if (text.size() == 32) return parse_digits(text);
  return parse_hyphenated(text);
}

std::optional<std::string> canonical(std::string_view text) {
  auto bytes = parse(text);
  if (!bytes) return std::nullopt;
  return format(*bytes);
}

}  // namespace quorl::uuid
