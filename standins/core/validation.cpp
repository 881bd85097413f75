/*
 * Checks and normalises typed-in fields (names, notes, server hosts, ports and web addresses),
 * answering either the cleaned value or a failure whose message names the field through `what`.
 * Names and web addresses first go through text::lossy_utf8, so character_count and the local
 * decoder see its output. The decoder does no checks of its own and relies on that.
 */
#include "validation.h"

#include <arpa/inet.h>

#include <charconv>

#include "support/text.h"

namespace quorl::standin {

namespace {

bool is_host_name_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.';
}

bool is_ipv6(const std::string& text) {
  in6_addr address{};
  return ::inet_pton(AF_INET6, text.c_str(), &address) == 1;
}

// Decodes valid UTF-8 one code point at a time.
char32_t next_code_point(std::string_view utf8, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(utf8[at]);
  const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  // The lead byte keeps 7 - length payload bits. For "é", which is C3 A9, 0xC3 & 0x1F = 0x03, and
  // then 0x03 << 6 | 0x29 = 0xE9.
  char32_t code_point = length == 1 ? lead : lead & (0x7F >> length);
  // The size bound stops a sequence cut off at the end of the text from reading past it.
  for (int i = 1; i < length && at + i < utf8.size(); ++i) {
    code_point = code_point << 6 | (static_cast<unsigned char>(utf8[at + i]) & 0x3F);
  }
  at += length;
  return code_point;
}

bool has_control_or_space(std::string_view value) {
  const std::string valid = text::lossy_utf8(value);
  for (std::size_t at = 0; at < valid.size();) {
    const char32_t c = next_code_point(valid, at);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || text::is_unicode_space(c)) return true;
  }
  return false;
}

}  // namespace

// Counts the bytes that are not continuation bytes (10xxxxxx): "中a" is E4 B8 AD 61 and counts as
// 2.
std::size_t character_count(std::string_view utf8) {
  std::size_t count = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) != 0x80) ++count;
  }
  return count;
}

Result<std::string> checked_name(std::string_view value, std::size_t limit, std::string_view what) {
  const std::string valid = text::lossy_utf8(value);
  // `trimmed` is a view into `valid`, which outlives the copy made on return.
  const std::string_view trimmed = text::trim(valid);
  if (trimmed.empty()) return fail(std::string(what) + "不能为空");
  if (character_count(trimmed) > limit) {
    return fail(std::string(what) + "最多 " + std::to_string(limit) + " 个字符");
  }
  return std::string(trimmed);
}

Status check_text_length(std::string_view value, std::size_t limit, std::string_view what) {
  if (character_count(value) > limit) {
    return fail(std::string(what) + "最多 " + std::to_string(limit) + " 个字符");
  }
  return {};
}

Result<std::string> checked_host(std::string_view value) {
  if (value.size() >= 2 && value.front() == '[' && value.back() == ']') {
    const std::string inner(value.substr(1, value.size() - 2));
    if (is_ipv6(inner)) return inner;
    return fail("服务器地址无效");
  }
  if (value.empty()) return fail("服务器地址不能为空");
  if (value.size() > 253) return fail("服务器地址太长");
  const std::string text(value);
  if (text.find(':') != std::string::npos) {
    if (is_ipv6(text)) return text;
    return fail("服务器地址无效：只填写 IP 或域名，不填写协议和端口");
  }
  for (char c : value) {
    if (!is_host_name_character(c)) {
      return fail("服务器地址无效：只填写 IP 或域名，不填写协议、用户名和密码");
    }
  }
  if (value.front() == '.' || value.front() == '-' || value.find("..") != std::string_view::npos) {
    return fail("服务器地址无效");
  }
  return text;
}

Result<int> checked_port(std::string_view value) {
  int port = 0;
  // At most five digits keeps from_chars inside int, so its result needs no check. "00080" gives
  // 80, while "0" and "70000" fail the range test.
  const bool digits_only = !value.empty() && value.size() <= 5 &&
                           value.find_first_not_of("0123456789") == std::string_view::npos;
  if (digits_only) std::from_chars(value.data(), value.data() + value.size(), port);
  if (!digits_only || port < 1 || port > 65535) return fail("端口须为 1 到 65535 之间的整数");
  return port;
}

Status check_web_address(std::string_view value) {
  std::string_view rest;
  if (value.starts_with("https://")) {
    rest = value.substr(8);
  } else if (value.starts_with("http://")) {
    rest = value.substr(7);
  } else {
    return fail("网站地址须以 http:// 或 https:// 开头");
  }
  if (value.size() > 2048) return fail("网站地址太长");
  if (has_control_or_space(value)) return fail("网站地址不能含空白或控制字符");
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.empty()) return fail("网站地址缺少域名");
  if (authority.find('@') != std::string_view::npos) return fail("网站地址不能包含账号和密码");
  return {};
}

}  // namespace quorl::standin
