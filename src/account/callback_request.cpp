/*
 * Judges a raw request head for the loopback callback. The head is cut into CRLF lines, the first
 * must be a GET of the callback path, and the following lines must include the expected Host. The
 * query is then decoded into pairs, of which exactly one `code` and one `state` are allowed. The
 * state must match and the code must have the required shape.
 */
#include "account/callback_request.h"

#include <algorithm>

#include "support/text.h"

namespace quorl::account {
namespace {

// The "?" is part of the prefix, so a target without a query is rejected.
constexpr std::string_view kTargetPrefix = "/velun/callback?";

// Always yields at least one piece, which makes `lines.front()` valid. A head ending in "\r\n\r\n"
// yields empty trailing pieces.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> pieces;
  for (;;) {
    size_t end = text.find("\r\n");
    pieces.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return pieces;
    text.remove_prefix(end + 2);
  }
}

// Only A–Z are folded; every other byte must match exactly.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A '%' without two hex digits after it stays literal: "%4" stays "%4", while "%41" becomes "A".
// The decoded bytes then pass through `lossy_utf8`.
std::string form_decode(std::string_view text) {
  std::string bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      bytes += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
               hex_value(text[i + 2]) >= 0) {
      bytes += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      bytes += text[i];
    }
  }
  return text::lossy_utf8(bytes);
}

// The target's query when the request line is a GET of the callback path over HTTP/1.1.
std::optional<std::string_view> callback_query(std::string_view request_line) {
  constexpr std::string_view kMethod = "GET ";
  constexpr std::string_view kVersion = " HTTP/1.1";
  // 13 is "GET " (4) plus " HTTP/1.1" (9). Without this check, "GET HTTP/1.1" (12 chars) would
  // pass both affix tests and the length 12−4−9 would wrap around.
  if (!request_line.starts_with(kMethod) || request_line.size() < 13 ||
      !request_line.ends_with(kVersion))
    return std::nullopt;
  auto target =
      request_line.substr(kMethod.size(), request_line.size() - kMethod.size() - kVersion.size());
  if (target.size() < kTargetPrefix.size() || !target.starts_with(kTargetPrefix))
    return std::nullopt;
  return target.substr(kTargetPrefix.size());
}

}  // namespace

std::vector<std::pair<std::string, std::string>> parse_form_query(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> pairs;
  size_t start = 0;
  // The `<=` bound lets an empty query, or a trailing '&', yield an empty last piece, which is
  // then skipped. For example, "a=1&&b" gives (a,"1") and (b,"").
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    auto piece = query.substr(start, end == std::string_view::npos ? end : end - start);
    if (!piece.empty()) {
      size_t equals = piece.find('=');
      auto key = piece.substr(0, equals);
      auto value = equals == std::string_view::npos ? std::string_view() : piece.substr(equals + 1);
      pairs.emplace_back(form_decode(key), form_decode(value));
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return pairs;
}

bool host_header_matches(const std::vector<std::string_view>& lines,
                         std::string_view expected_host) {
  return std::any_of(lines.begin(), lines.end(), [&](std::string_view line) {
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    // The name must be exactly "host" in some letter case, with no space before the colon.
    return equals_ignoring_ascii_case(line.substr(0, colon), "host") &&
           text::trim(line.substr(colon + 1)) == expected_host;
  });
}

std::optional<std::string> code_is_well_formed(std::string_view code) {
  auto url_safe = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
  };
  if (code.size() != 43 || !std::all_of(code.begin(), code.end(), url_safe)) return std::nullopt;
  return std::string(code);
}

std::optional<std::string> parse_callback(std::string_view head, std::string_view expected_host,
                                          std::string_view expected_state) {
  // Any invalid UTF-8 anywhere in the head changes under `lossy_utf8`, so the whole request is
  // rejected.
  if (text::lossy_utf8(head) != head) return std::nullopt;
  auto lines = split_lines(head);
  auto query = callback_query(lines.front());
  if (!query) return std::nullopt;
  // Every line after the request line is searched, whatever follows the blank line included.
  if (!host_header_matches({lines.begin() + 1, lines.end()}, expected_host)) return std::nullopt;

  std::optional<std::string> code;
  std::optional<std::string> state;
  for (auto& [key, value] : parse_form_query(*query)) {
    // A key other than these two, or either one repeated, rejects the request. For example,
    // "code=x&state=y&code=z" is rejected.
    std::optional<std::string>* slot = key == "code" ? &code : key == "state" ? &state : nullptr;
    if (!slot || slot->has_value()) return std::nullopt;
    *slot = std::move(value);
  }
  // The state is compared after form decoding.
  if (!code || !state || *state != expected_state) return std::nullopt;
  return code_is_well_formed(*code);
}

}  // namespace quorl::account
