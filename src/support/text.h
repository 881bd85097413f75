#pragma once

#include <string>
#include <string_view>

namespace quorl::text {

// Decodes bytes as UTF-8, replacing every invalid sequence by U+FFFD (maximal subparts,
// as the WHATWG decoder does), so the result is always valid UTF-8.
std::string lossy_utf8(std::string_view bytes);

// The code points of `bytes` read as UTF-8, every invalid sequence read as U+FFFD (as
// lossy_utf8 replaces it).
std::u32string code_points(std::string_view bytes);

// True for a code point with the Unicode White_Space property (U+3000 included).
bool is_unicode_space(char32_t code_point);

// Removes Unicode white space at both ends of UTF-8 text. Bytes that are not valid UTF-8 are
// never white space, so text that arrived undecoded (a request header) is trimmed safely too.
std::string_view trim(std::string_view utf8);

// True when the UTF-8 text holds only Unicode white space (or nothing).
bool is_blank(std::string_view utf8);

}  // namespace quorl::text
