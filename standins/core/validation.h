#pragma once

#include <string>
#include <string_view>

#include "support/result.h"

namespace quorl::standin {

// A name: trimmed, not empty, at most `limit` characters. Answers the trimmed name.
[[nodiscard]] Result<std::string> checked_name(std::string_view value, std::size_t limit,
                                               std::string_view what);

// A free text (a note): at most `limit` characters, kept as it came.
[[nodiscard]] Status check_text_length(std::string_view value, std::size_t limit,
                                       std::string_view what);

// A server address: a host name or an IPv4 address, or an IPv6 address with or without
// brackets. Answers it without brackets.
[[nodiscard]] Result<std::string> checked_host(std::string_view value);

// A port: 1 to 5 decimal digits, 1 to 65535.
[[nodiscard]] Result<int> checked_port(std::string_view value);

// A web address for a platform: "http://" or "https://", a host, no account or password,
// no white space or control characters.
[[nodiscard]] Status check_web_address(std::string_view value);

// Number of Unicode characters of valid UTF-8 text.
std::size_t character_count(std::string_view utf8);

}  // namespace quorl::standin
