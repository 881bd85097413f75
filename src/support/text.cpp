/*
 * Reads UTF-8 one sequence at a time through sequence_length, which measures either a valid
 * sequence or the invalid bytes to replace. lossy_utf8, code_points and trim all step by its
 * answer, so they agree on where each replacement falls, and trim also walks backwards through
 * last_sequence_length.
 */
#include "support/text.h"

namespace quorl::text {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at the start of `bytes`, or the length of its maximal
// invalid subpart (at least 1) negated.
int sequence_length(std::string_view bytes) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  int needed;
  unsigned char lower = 0x80, upper = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    // Narrowed bounds for the first continuation byte rule out overlong forms after 0xE0 and 0xF0,
    // surrogates after 0xED and code points above U+10FFFF after 0xF4.
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;
  } else {
    // Bytes 0x80 to 0xC1 and 0xF5 to 0xFF never lead a valid sequence; each is one invalid byte.
    return -1;
  }
  for (int i = 1; i <= needed; ++i) {
    // A sequence cut short by the end is one invalid subpart: 0xE2 0x82 at the end answers -2, one
    // replacement for both bytes.
    if (static_cast<size_t>(i) >= bytes.size()) return -i;
    unsigned char next = byte(i);
    // A byte out of range ends the subpart before itself: for 0xE0 0x80, 0x80 is below 0xA0, so -1
    // is answered and 0x80 is then read on its own.
    if (next < lower || next > upper) return -i;
    lower = 0x80, upper = 0xBF;
  }
  return needed + 1;
}

char32_t decode_at(std::string_view utf8, size_t at, size_t length) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(utf8[at + i]); };
  if (length == 1) return byte(0);
  // The lead keeps 7 - length payload bits: 0xC3 0xA9 gives (0x03 << 6) | 0x29 = 0xE9.
  char32_t code_point = byte(0) & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) code_point = (code_point << 6) | (byte(i) & 0x3F);
  return code_point;
}

// Length of the valid UTF-8 sequence that ends just before `end`, or 0 when the bytes there are
// no such sequence (a stray continuation byte, say, which must not be read as a code point).
size_t last_sequence_length(std::string_view utf8, size_t end) {
  // Needs end of at least 1. More than three continuation bytes, or a run with no lead before it,
  // make the two lengths disagree and answer 0.
  size_t start = end - 1;
  while (start > 0 && (static_cast<unsigned char>(utf8[start]) & 0xC0) == 0x80) --start;
  size_t length = end - start;
  return sequence_length(utf8.substr(start)) == static_cast<int>(length) ? length : 0;
}

}  // namespace

std::string lossy_utf8(std::string_view bytes) {
  std::string decoded;
  decoded.reserve(bytes.size());
  while (!bytes.empty()) {
    int length = sequence_length(bytes);
    if (length > 0) {
      decoded.append(bytes.substr(0, static_cast<size_t>(length)));
      bytes.remove_prefix(static_cast<size_t>(length));
    } else {
      decoded.append(kReplacement);
      bytes.remove_prefix(static_cast<size_t>(-length));
    }
  }
  return decoded;
}

std::u32string code_points(std::string_view bytes) {
  std::u32string decoded;
  decoded.reserve(bytes.size());
  size_t at = 0;
  while (at < bytes.size()) {
    int length = sequence_length(bytes.substr(at));
    if (length > 0) {
      decoded.push_back(decode_at(bytes, at, static_cast<size_t>(length)));
      at += static_cast<size_t>(length);
    } else {
      decoded.push_back(U'\uFFFD');
      at += static_cast<size_t>(-length);
    }
  }
  return decoded;
}

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim(std::string_view utf8) {
  size_t begin = 0;
  while (begin < utf8.size()) {
    int length = sequence_length(utf8.substr(begin));
    if (length < 0 || !is_unicode_space(decode_at(utf8, begin, static_cast<size_t>(length)))) break;
    begin += static_cast<size_t>(length);
  }
  size_t end = utf8.size();
  while (end > begin) {
    size_t length = last_sequence_length(utf8, end);
    if (length == 0 || !is_unicode_space(decode_at(utf8, end - length, length))) break;
    end -= length;
  }
  return utf8.substr(begin, end - begin);
}

bool is_blank(std::string_view utf8) {
  return trim(utf8).empty();
}

}  // namespace quorl::text
