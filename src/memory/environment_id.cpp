/*
 * Normalizes UUID text in two passes. Wrapping (braces or a "urn:uuid:" prefix) is peeled off
 * first. The remaining 32 or 36 characters are then checked and reduced to 32 lower-case digits,
 * which canonical_uuid regroups as 8-4-4-4-12.
 */
#include "memory/environment_id.h"

#include <array>
#include <cctype>

namespace quorl::memory {
namespace {

constexpr std::array<std::size_t, 4> kHyphenPositions{8, 13, 18, 23};
constexpr std::size_t kHyphenatedLength = 36;
constexpr std::size_t kSimpleLength = 32;

std::string_view strip_wrapping(std::string_view text) {
  constexpr std::string_view kUrnPrefix = "urn:uuid:";
  // Braces are removed only around exactly 36 characters, so "{" plus 32 digits plus "}" (34
  // characters) stays as it is and then fails the length check.
  if (text.size() == kHyphenatedLength + 2 && text.front() == '{' && text.back() == '}')
    return text.substr(1, kHyphenatedLength);
  // The prefix is removed only when 36 characters follow it: 9 + 36 = 45 in all.
  if (text.size() == kUrnPrefix.size() + kHyphenatedLength && text.starts_with(kUrnPrefix))
    return text.substr(kUrnPrefix.size());
  return text;
}

// The 32 digits of a simple or hyphenated form, or nothing.
std::optional<std::string> hex_digits(std::string_view text) {
  bool hyphenated = text.size() == kHyphenatedLength;
  if (!hyphenated && text.size() != kSimpleLength) return std::nullopt;
  std::string digits;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Positions 8, 13, 18 and 23 are where the 8-4-4-4-12 groups meet in the 36-character form.
    // The 32-character form has no hyphen places, so a hyphen there fails the digit test.
    bool hyphen_place = hyphenated && (i == kHyphenPositions[0] || i == kHyphenPositions[1] ||
                                       i == kHyphenPositions[2] || i == kHyphenPositions[3]);
    if (hyphen_place) {
      if (c != '-') return std::nullopt;
      continue;
    }
    // The unsigned char cast keeps bytes above 0x7F out of the negative range that isxdigit and
    // tolower do not accept.
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    digits.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return digits;
}

}  // namespace

std::optional<std::string> canonical_uuid(std::string_view text) {
  auto digits = hex_digits(strip_wrapping(text));
  if (!digits) return std::nullopt;
  std::string canonical;
  std::size_t next = 0;
  // hex_digits yields exactly 32 digits, which 8+4+4+4+12 uses up, so append never reads past the
  // end.
  for (std::size_t group : {8, 4, 4, 4, 12}) {
    if (!canonical.empty()) canonical.push_back('-');
    canonical.append(*digits, next, group);
    next += group;
  }
  return canonical;
}

}  // namespace quorl::memory
