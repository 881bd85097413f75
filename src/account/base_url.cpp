/*
 * Decides whether a configured base URL is acceptable. It parses the text with a reduced form of
 * the URL Standard's parser and compares the serialised origin with that text. parse_origin strips
 * ignored bytes, reads and lower-cases the scheme, and cuts the authority into host and port.
 * serialised_host then canonicalises the host as IPv6 or IPv4, or percent-decodes and lower-cases
 * it as a domain. serialise rebuilds the origin text. check_base_url accepts only an https URL
 * whose text already equals its own origin, so a path, user info, a default port, upper case or a
 * non-canonical host is refused.
 */
#include "account/base_url.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "account/account_messages.h"

namespace quorl::account {
namespace {

// A URL read far enough to serialise its origin, following the URL Standard's parser for the
// parts an origin is made of.
struct ParsedOrigin {
  // Lower-cased while it is read.
  std::string scheme;
  // Empty for an opaque origin ("null").
  std::string host;
  // Set only for a port that differs from the scheme's default.
  std::optional<std::uint32_t> port;
  // A host with non-ASCII letters serialises in its Punycode form, never as written.
  bool international = false;
};

enum class Parse { Ok, NotAUrl };

bool is_ascii_alpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}
char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The schemes with a default port, plus "file", are the special ones.
std::optional<std::uint32_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

bool is_special(std::string_view scheme) {
  return default_port(scheme) || scheme == "file";
}

// The parser ignores C0 controls and spaces at both ends and tabs and line breaks anywhere.
std::string without_ignored(std::string_view input) {
  // Every byte at or below 0x20 counts, which covers the C0 controls and the space.
  auto ignorable = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!input.empty() && ignorable(input.front())) input.remove_prefix(1);
  while (!input.empty() && ignorable(input.back())) input.remove_suffix(1);
  std::string out;
  for (char c : input)
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  return out;
}

int hex_value(char c) {
  if (is_ascii_digit(c)) return c - '0';
  c = ascii_lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string percent_decoded(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Two hex digits must follow the '%'. "%41" decodes to 'A', while "%4" or "%zz" is kept as
    // written.
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Bytes of 0x80 and above are not forbidden, so non-ASCII hosts get past this check.
bool is_forbidden_domain_code_point(unsigned char c) {
  if (c <= 0x1F || c == 0x7F) return true;
  switch (c) {
    case ' ':
    case '#':
    case '%':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

// One part of an IPv4 address in decimal, octal ("0" prefix) or hexadecimal ("0x" prefix).
std::optional<std::uint64_t> ipv4_number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  int radix = 10;
  // Example: "0x1F" reads as 31, "017" as 15, and a lone "0" as decimal 0. A bare "0x" is empty
  // after its prefix and reads as 0.
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    radix = 16;
    part.remove_prefix(2);
  } else if (part.size() >= 2 && part[0] == '0') {
    radix = 8;
    part.remove_prefix(1);
  }
  std::uint64_t value = 0;
  for (char c : part) {
    int digit = hex_value(c);
    if (digit < 0 || digit >= radix) return std::nullopt;
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
    // Saturating just above the 32-bit range keeps the value over every later limit and stops a
    // long run of digits from overflowing.
    if (value > 0xFFFFFFFFull) value = 0x100000000ull;  // saturate: too large either way
  }
  return value;
}

std::vector<std::string_view> split_dots(std::string_view host) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    size_t dot = host.find('.', start);
    // Always yields at least one part; "a..b" yields an empty middle part.
    parts.push_back(host.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts;
}

bool ends_in_number(std::string_view host) {
  auto parts = split_dots(host);
  // One trailing dot is dropped, so "1.2.3.4." still ends in a number.
  if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
  std::string_view last = parts.back();
  if (!last.empty() && std::all_of(last.begin(), last.end(), is_ascii_digit)) return true;
  // A bare "0x" also counts, because all_of over no digits is true.
  if (last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X')) {
    auto digits = last.substr(2);
    return std::all_of(digits.begin(), digits.end(), [](char c) { return hex_value(c) >= 0; });
  }
  return false;
}

// The dotted-decimal form of a host that ends in a number, or nothing when it is no address.
std::optional<std::string> ipv4_host(std::string_view host) {
  auto parts = split_dots(host);
  if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (auto part : parts) {
    auto number = ipv4_number(part);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  for (size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255) return std::nullopt;
  // The last number fills whatever bytes the earlier ones leave, so the limit is 2^32 for one
  // number and 256 for four. Example: "1.65535" gives 1.0.255.255.
  const std::uint64_t limit = 1ull << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return std::nullopt;
  std::uint64_t address = numbers.back();
  for (size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    if (!out.empty()) out += '.';
    out += std::to_string((address >> shift) & 0xFF);
  }
  return out;
}

// The canonical text of an IPv6 address: lower-case pieces without leading zeros, the first
// longest run of two or more zero pieces written as "::", never a dotted tail. Nothing when the
// text is no IPv6 address.
std::optional<std::string> ipv6_host(std::string_view inner) {
  in6_addr address{};
  // inet_pton does the validation; the text is rebuilt from the sixteen bytes and never copied
  // from the input.
  if (::inet_pton(AF_INET6, std::string(inner).c_str(), &address) != 1) return std::nullopt;
  std::array<unsigned, 8> pieces{};
  for (size_t i = 0; i < pieces.size(); ++i)
    pieces[i] = (unsigned{address.s6_addr[2 * i]} << 8) | address.s6_addr[2 * i + 1];
  size_t compress = pieces.size();
  // Starting at 1 means a single zero piece is never compressed, and the strict comparison below
  // keeps the first of equal runs.
  size_t longest = 1;
  for (size_t start = 0; start < pieces.size();) {
    size_t end = start;
    while (end < pieces.size() && pieces[end] == 0) ++end;
    if (end - start > longest) {
      longest = end - start;
      compress = start;
    }
    start = end == start ? start + 1 : end;
  }
  std::string out = "[";
  char piece[8];
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i == compress) {
      // A run at the start writes "::". Elsewhere the piece before it already wrote one colon, so
      // one more makes "::". Example: 2001:db8:0:0:0:0:0:1 becomes "[2001:db8::1]".
      out += i == 0 ? "::" : ":";
      i += longest - 1;
      continue;
    }
    std::snprintf(piece, sizeof piece, "%x", pieces[i]);
    out += piece;
    if (i + 1 < pieces.size()) out += ':';
  }
  return out + "]";
}

// The host as the origin serialises it (ASCII hosts only), or nothing when the URL would not
// parse.
std::optional<std::string> serialised_host(std::string_view raw) {
  if (raw.empty()) return std::nullopt;
  if (raw.front() == '[') {
    // The size check refuses "[]".
    if (raw.back() != ']' || raw.size() < 3) return std::nullopt;
    return ipv6_host(raw.substr(1, raw.size() - 2));
  }
  std::string host = percent_decoded(raw);
  for (char& c : host) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) return std::nullopt;
    c = ascii_lower(c);
  }
  // A host ending in a number must be a valid IPv4 address, or the URL fails to parse; "example.1"
  // therefore fails.
  if (ends_in_number(host)) return ipv4_host(host);
  return host;
}

Parse parse_origin(std::string_view constant, ParsedOrigin& out) {
  std::string input = without_ignored(constant);
  size_t colon = input.find(':');
  if (input.empty() || !is_ascii_alpha(input[0]) || colon == std::string::npos)
    return Parse::NotAUrl;
  for (size_t i = 0; i < colon; ++i) {
    char c = input[i];
    if (!is_ascii_alpha(c) && !is_ascii_digit(c) && c != '+' && c != '-' && c != '.')
      return Parse::NotAUrl;
    out.scheme += ascii_lower(c);
  }
  // Other schemes have an opaque origin, which serialises as "null".
  if (!is_special(out.scheme) || out.scheme == "file") return Parse::Ok;

  std::string_view rest = std::string_view(input).substr(colon + 1);
  while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);
  std::string_view authority = rest.substr(0, rest.find_first_of("/\\?#"));
  // User info up to the last '@' is dropped from the host; the final comparison with the text
  // still refuses such a URL.
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);

  std::string_view host = authority;
  std::string_view port;
  size_t port_colon = authority.rfind(':');
  size_t bracket = authority.rfind(']');
  // A colon inside brackets belongs to an IPv6 host, so only a colon after the last ']' starts the
  // port.
  if (port_colon != std::string_view::npos &&
      (bracket == std::string_view::npos || port_colon > bracket)) {
    host = authority.substr(0, port_colon);
    port = authority.substr(port_colon + 1);
  }
  auto serialised = serialised_host(host);
  if (!serialised) return Parse::NotAUrl;
  // Bytes of 0x80 and above pass through serialised_host unchanged, so any non-ASCII host sets
  // this flag.
  out.international = std::any_of(serialised->begin(), serialised->end(),
                                  [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  out.host = *serialised;
  if (!port.empty()) {
    std::uint32_t value = 0;
    for (char c : port) {
      if (!is_ascii_digit(c)) return Parse::NotAUrl;
      value = value * 10 + static_cast<std::uint32_t>(c - '0');
      if (value > 65535) return Parse::NotAUrl;
    }
    if (value != *default_port(out.scheme)) out.port = value;
  }
  return Parse::Ok;
}

std::string serialise(const ParsedOrigin& origin) {
  // Opaque origins have no host and serialise as "null".
  if (origin.host.empty()) return "null";
  std::string out = origin.scheme + "://" + origin.host;
  if (origin.port) out += ":" + std::to_string(*origin.port);
  return out;
}

}  // namespace

Result<std::string> check_base_url(std::string_view constant) {
  ParsedOrigin origin;
  // Text that does not parse at all answers kInvalidAnswer, a different message from the one given
  // for an address that parses but is unsuitable.
  if (parse_origin(constant, origin) == Parse::NotAUrl) return fail(kInvalidAnswer);
  if (origin.scheme != "https" || origin.international || serialise(origin) != constant)
    return fail(kBadServiceAddress);
  return std::string(constant);
}

}  // namespace quorl::account
