#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorl::account {

// The browser's return to the loopback listener, judged from its request head (everything
// read up to and including the blank line, and whatever came after it in the same reads):
// only "GET /velun/callback?<query> HTTP/1.1" with the right Host header and exactly the
// query keys "code" and "state" is taken. Answers the authorisation code, or nothing.
std::optional<std::string> parse_callback(std::string_view head, std::string_view expected_host,
                                          std::string_view expected_state);

// True when a line "host: <expected>" is among `lines`: the name in any letter case with
// nothing around it, the value with white space around it.
bool host_header_matches(const std::vector<std::string_view>& lines,
                         std::string_view expected_host);

// The code when it is exactly 43 characters of the URL-safe base64 alphabet.
std::optional<std::string> code_is_well_formed(std::string_view code);

// application/x-www-form-urlencoded pairs: "&"-separated, empty pieces skipped, split at the
// first "=", "+" as a space, percent sequences decoded, invalid UTF-8 replaced.
std::vector<std::pair<std::string, std::string>> parse_form_query(std::string_view query);

}  // namespace quorl::account
