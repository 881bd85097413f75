#include "share_link.h"

#include <array>
#include <map>
#include <optional>

#include "base64.h"
#include "support/uuid.h"
#include "validation.h"

namespace quorl::standin {

namespace {

struct Cipher {
  std::string_view method;
  std::size_t key_bytes;  // 0: any password (the classic AEAD ciphers)
};

// The Shadowsocks ciphers the proxy engine accepts; the 2022 ones take base64 keys.
constexpr std::array kCiphers = {
    Cipher{"aes-128-gcm", 0},
    Cipher{"aes-256-gcm", 0},
    Cipher{"chacha20-ietf-poly1305", 0},
    Cipher{"xchacha20-ietf-poly1305", 0},
    Cipher{"2022-blake3-aes-128-gcm", 16},
    Cipher{"2022-blake3-aes-256-gcm", 32},
    Cipher{"2022-blake3-chacha20-poly1305", 32},
};

constexpr std::string_view kVisionFlow = "xtls-rprx-vision";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A "+" is kept as it is, and a "%" without two hex digits after it fails: "a%2Fb" gives "a/b",
// while "a%4" gives nothing.
std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hex_value(text[i + 1]);
    const int low = hex_value(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

// Only the text is lower-cased, so the prefix must be given in lower case.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Splits "host:port" or "[v6]:port" and checks both parts.
Status read_server(std::string_view server, ShareLink& link) {
  // The last colon splits, so in "[::1]:443" the colons inside the brackets stay with the host.
  const auto colon = server.rfind(':');
  if (colon == std::string_view::npos) return fail("链接缺少服务器端口");
  auto host = checked_host(server.substr(0, colon));
  if (!host) return fail("链接里的" + host.error());
  auto port = checked_port(server.substr(colon + 1));
  if (!port) return fail("链接里的" + port.error());
  link.host = std::move(*host);
  link.port = *port;
  return {};
}

// Empty pairs are skipped, a key without "=" gets an empty value and a repeated key keeps its last
// value: "a=1&&b&a=2" gives a = "2" and b = "".
Result<std::map<std::string, std::string>> read_query(std::string_view query) {
  std::map<std::string, std::string> values;
  while (!query.empty()) {
    const auto end = query.find('&');
    const std::string_view pair = query.substr(0, end);
    query = end == std::string_view::npos ? std::string_view{} : query.substr(end + 1);
    if (pair.empty()) continue;
    const auto equals = pair.find('=');
    auto key = percent_decode(pair.substr(0, equals));
    auto value = percent_decode(equals == std::string_view::npos ? "" : pair.substr(equals + 1));
    if (!key || !value) return fail("链接参数的编码无效");
    values[*key] = *value;
  }
  return values;
}

// Refuses a method outside kCiphers; a classic cipher needs only a non-empty password, while a
// 2022 cipher needs each key to decode to exactly key_bytes bytes.
Status check_cipher(const ShareLink& link) {
  for (const auto& cipher : kCiphers) {
    if (cipher.method != link.method) continue;
    if (cipher.key_bytes == 0) {
      if (link.password.empty()) return fail("Shadowsocks 链接缺少密码");
      return {};
    }
    // A 2022 password is one key, or several joined by ":" (server and user keys).
    std::string_view keys = link.password;
    // For "K1:K2" with a 32-byte cipher, K1 and K2 must each decode to 32 bytes; one bad key
    // refuses the link.
    while (true) {
      const auto colon = keys.find(':');
      const auto key = decode_link_base64(keys.substr(0, colon));
      if (!key || key->size() != cipher.key_bytes) return fail("SS2022 密钥格式无效");
      if (colon == std::string_view::npos) return {};
      keys.remove_prefix(colon + 1);
    }
  }
  // The method is named only when it looks like one: a garbled link may hold the password
  // where the method belongs.
  const bool printable =
      link.method.size() <= 40 &&
      link.method.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") == std::string::npos;
  return fail(printable ? "不支持的 Shadowsocks 加密方式：" + link.method
                        : std::string("不支持的 Shadowsocks 加密方式"));
}

Status read_method_and_password(std::string_view credentials, ShareLink& link) {
  const auto colon = credentials.find(':');
  // Only the first colon splits, so the password keeps any further colons, as the multi-key 2022
  // form needs; a leading colon means an empty method and is refused.
  if (colon == std::string_view::npos || colon == 0) return fail("Shadowsocks 链接格式无效");
  link.method = std::string(credentials.substr(0, colon));
  link.password = std::string(credentials.substr(colon + 1));
  return check_cipher(link);
}

Result<ShareLink> parse_shadowsocks(std::string_view body) {
  ShareLink link{.kind = "shadowsocks"};
  const auto query_at = body.find('?');
  const std::string_view query =
      query_at == std::string_view::npos ? "" : body.substr(query_at + 1);
  std::string_view main = body.substr(0, query_at);
  // With no "@" before the query, the link is taken as the legacy form.
  const auto at = main.rfind('@');
  if (at == std::string_view::npos) {
    // Legacy form: base64 of "method:password@host:port". A last "/" may be base64 or the
    // path separator before a query.
    auto decoded = decode_link_base64(main);
    if (!decoded && main.ends_with('/'))
      decoded = decode_link_base64(main.substr(0, main.size() - 1));
    if (!decoded) return fail("Shadowsocks 链接格式无效");
    // The last "@" of the decoded text splits, so a password may itself hold "@".
    const auto inner_at = decoded->rfind('@');
    if (inner_at == std::string::npos) return fail("Shadowsocks 链接格式无效");
    QUORL_TRY(read_method_and_password(std::string_view(*decoded).substr(0, inner_at), link));
    QUORL_TRY(read_server(std::string_view(*decoded).substr(inner_at + 1), link));
  } else {
    if (main.ends_with('/')) main.remove_suffix(1);
    // SIP002: the user information is base64 (classic ciphers) or percent-encoded
    // "method:password" (2022 ciphers).
    const auto user = percent_decode(main.substr(0, at));
    if (!user) return fail("Shadowsocks 链接格式无效");
    // A colon in the decoded user part marks the plain "method:password" form; otherwise the part
    // is base64 of it.
    if (user->find(':') != std::string::npos) {
      QUORL_TRY(read_method_and_password(*user, link));
    } else {
      const auto decoded = decode_link_base64(*user);
      if (!decoded) return fail("Shadowsocks 链接格式无效");
      QUORL_TRY(read_method_and_password(*decoded, link));
    }
    QUORL_TRY(read_server(main.substr(at + 1), link));
  }

  auto values = read_query(query);
  if (!values) return fail(values.error());
  // Only the plugin parameter is kept; other query parameters are ignored.
  if (auto plugin = values->find("plugin"); plugin != values->end()) link.plugin = plugin->second;
  return link;
}

Result<ShareLink> parse_vless(std::string_view body) {
  ShareLink link{.kind = "vless"};
  const auto query_at = body.find('?');
  std::string_view main = body.substr(0, query_at);
  if (main.ends_with('/')) main.remove_suffix(1);
  const auto at = main.rfind('@');
  if (at == std::string_view::npos) return fail("VLESS 链接格式无效");

  const auto user = percent_decode(main.substr(0, at));
  // The ID is parsed and reformatted, so the stored user_id takes uuid::format's form whatever
  // form the link used.
  const auto uuid = user ? uuid::parse(*user) : std::nullopt;
  if (!uuid) return fail("VLESS 链接的用户 ID 无效");
  link.user_id = uuid::format(*uuid);
  QUORL_TRY(read_server(main.substr(at + 1), link));

  auto values = read_query(query_at == std::string_view::npos ? "" : body.substr(query_at + 1));
  if (!values) return fail(values.error());
  auto value = [&](const char* key) {
    auto found = values->find(key);
    return found == values->end() ? std::string() : found->second;
  };
  const std::string encryption = value("encryption");
  const std::string network = value("type");
  // security must be "reality"; type and encryption may be absent, and otherwise only "tcp" and
  // "none" pass.
  if (value("security") != "reality" || (!network.empty() && network != "tcp") ||
      (!encryption.empty() && encryption != "none")) {
    return fail("只支持 VLESS REALITY TCP 链接");
  }
  link.public_key = value("pbk");
  const auto key = decode_link_base64(link.public_key);
  // The public key must base64-decode to exactly 32 bytes.
  if (!key || key->size() != 32) return fail("VLESS 链接缺少有效的 REALITY 公钥（pbk）");
  link.short_id = value("sid");
  // The short ID may be empty or up to 16 hex digits in pairs: "ab12" passes, while "abc" and an
  // 18-digit one do not.
  if (link.short_id.size() > 16 || link.short_id.size() % 2 != 0 ||
      link.short_id.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
    return fail("VLESS 链接的 REALITY 短 ID（sid）无效");
  }
  link.sni = value("sni");
  if (link.sni.empty()) return fail("VLESS 链接缺少 REALITY 伪装域名（sni）");
  link.flow = value("flow");
  if (!link.flow.empty() && link.flow != kVisionFlow)
    return fail("不支持的 VLESS 流控：" + link.flow);
  link.fingerprint = value("fp").empty() ? "chrome" : value("fp");
  return link;
}

}  // namespace

Result<ShareLink> parse_share_link(std::string_view text) {
  if (text.empty()) return fail("请粘贴 ss:// 或 vless:// 节点链接");
  const auto hash = text.find('#');
  const std::string_view body = text.substr(0, hash);
  std::string tag;
  // A tag that fails to decode becomes empty instead of refusing the link.
  if (hash != std::string_view::npos) tag = percent_decode(text.substr(hash + 1)).value_or("");

  // Schemes match case-insensitively; a body with neither prefix keeps this refusal.
  Result<ShareLink> link = fail("只支持 ss:// 或 vless:// 节点链接");
  if (starts_with_ignoring_case(body, "ss://")) link = parse_shadowsocks(body.substr(5));
  if (starts_with_ignoring_case(body, "vless://")) link = parse_vless(body.substr(8));
  // The tag is attached only to a successful parse.
  if (link) link->tag = std::move(tag);
  return link;
}

}  // namespace quorl::standin
