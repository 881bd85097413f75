// Share links as "node import --link -" receives them, read into node records.
#include "standin_fixture.h"
#include "support/base64.h"

namespace quorl::standin::test {
namespace {

using ShareLinks = StandinTest;

// A REALITY public key, used unchanged in every VLESS link here.
const std::string kRealityKey = "SbVKOEMjK0sIlbwg4akyBg5mL5KZwwB-ed4eEE7YnRc";
// The lower-case default user identifier for vless().
const std::string kUserId = "6f6c2fb4-9c1c-4b59-9a63-3c4a86e1a2d1";

std::string b64url(std::string_view text) {
  return base64::encode_url_unpadded(text);
}
std::string b64(std::string_view text) {
  return base64::encode(text);
}
// Base64 of `bytes` copies of one byte, giving a key whose decoded length is known; for example 32
// bytes give 44 characters ending in one '='.
std::string key_of(std::size_t bytes) {
  return base64::encode(std::string(bytes, '\x5a'));
}
// Keeps letters, digits, '-' and '.' and writes every other byte as % and two upper-case hex
// digits, so base64 '+', '/' and '=' and the ':' between two keys are all escaped; for example
// "a=" becomes "a%3D". The buffer holds '%', two digits and the terminator.
std::string percent_encoded(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.') {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}
// Every VLESS link here points at the same server and port 443, named v, with only the query and
// user varying.
std::string vless(const std::string& query, const std::string& user = kUserId) {
  return "vless://" + user + "@203.0.113.5:443?" + query + "#v";
}
// A complete REALITY query over TCP, with fingerprint and short id.
const std::string kReality =
    "encryption=none&security=reality&sni=www.example.com&fp=chrome&pbk=" + kRealityKey +
    "&sid=6ba85179e30d4fc2&type=tcp";

// One accepted link and the node fields the report should show for it.
struct Accepted {
  std::string name;
  std::string link;
  std::string kind;
  std::string host;
  int port;
  std::string region;
};

// In the expected regions a host ending in .sg or .jp gets that region and every other host gets
// us.
TEST_F(ShareLinks, AcceptedForms) {
  const std::vector<Accepted> cases = {
      {"SIP002, URL-safe base64 without padding",
       "ss://" + b64url("aes-256-gcm:pass/word?") + "@198.51.100.7:8388#%E6%A0%87%E7%AD%BE",
       "shadowsocks", "198.51.100.7", 8388, "us"},
      {"SIP002, padded base64, plugin and trailing slash",
       "ss://" + b64("chacha20-ietf-poly1305:pw") +
           "@proxy.example.sg:443/?plugin=obfs-local%3Bobfs%3Dhttp",
       "shadowsocks", "proxy.example.sg", 443, "sg"},
      {"SIP002, SS2022 percent-encoded key, IPv6 server",
       "ss://2022-blake3-aes-256-gcm:" + percent_encoded(key_of(32)) + "@[2001:db8::1]:443#n",
       "shadowsocks", "2001:db8::1", 443, "us"},
      {"SS2022 with server and user keys",
       "ss://2022-blake3-aes-128-gcm:" + percent_encoded(key_of(16) + ":" + key_of(16)) +
           "@203.0.113.9:9000",
       "shadowsocks", "203.0.113.9", 9000, "us"},
      {"legacy base64 of the whole server, password with @",
       "ss://" + b64("aes-128-gcm:p@ss@edge.example.jp:8443") + "#legacy", "shadowsocks",
       "edge.example.jp", 8443, "jp"},
      {"scheme in capitals", "SS://" + b64url("aes-128-gcm:x") + "@203.0.113.1:1", "shadowsocks",
       "203.0.113.1", 1, "us"},
      {"VLESS REALITY TCP with vision flow", vless(kReality + "&flow=xtls-rprx-vision"), "vless",
       "203.0.113.5", 443, "us"},
      {"VLESS REALITY without type or encryption, upper-case user id",
       vless("security=reality&sni=a.example&pbk=" + kRealityKey,
             "6F6C2FB4-9C1C-4B59-9A63-3C4A86E1A2D1"),
       "vless", "203.0.113.5", 443, "us"},
  };
  for (const auto& c : cases) {
    // Each link arrives with leading spaces and a trailing newline, so the import must trim both.
    const Outcome imported =
        run({"node", "import", "--link", "-"}, {.input = "  " + c.link + "\n"});
    ASSERT_TRUE(imported.ok()) << c.name << ": " << imported.err;
    const std::string id = imported.line_after("节点编号 ");
    nlohmann::json node;
    const auto report = state();
    // The node is found by id, not position, because nodes from earlier cases stay in the
    // workspace; with no match node stays null and the checks below fail.
    for (const auto& each : report["nodes"]) {
      if (each["id"] == id) node = each;
    }
    EXPECT_EQ(node["kind"], c.kind) << c.name;
    EXPECT_EQ(node["host"], c.host) << c.name;
    EXPECT_EQ(node["port"], c.port) << c.name;
    EXPECT_EQ(node["region"], c.region) << c.name;
  }
}

// Without --name the node is named from its region and host, not from the link's #tag; a given
// name is trimmed of spaces and a given region is kept.
TEST_F(ShareLinks, DefaultNameAndGivenNameAndRegion) {
  const std::string link = "ss://" + b64url("aes-128-gcm:x") + "@203.0.113.1:1#own-tag";
  must({"node", "import", "--link", "-"}, {.input = link});
  must({"node", "import", "--name", "  我的节点 ", "--region", "mx", "--link", "-"},
       {.input = link});
  const auto nodes = state()["nodes"];
  EXPECT_EQ(nodes[0]["name"], "美国 203.0.113.1");
  EXPECT_EQ(nodes[1]["name"], "我的节点");
  EXPECT_EQ(nodes[1]["region"], "mx");
}

TEST_F(ShareLinks, DetectedRegionKnob) {
  // The detectedRegion knob sets the region of the imported node, which for this host would
  // otherwise be us.
  control({{"detectedRegion", "jp"}});
  must({"node", "import", "--link", "-"}, {.input = vless(kReality)});
  EXPECT_EQ(state()["nodes"][0]["region"], "jp");
}

TEST_F(ShareLinks, RefusedLinks) {
  // Each case pairs a link with part of its expected refusal: empty input, another scheme, bad
  // base64, an unsupported cipher, a 16-byte key for a 256-bit SS2022 method, port zero or no
  // port, a host with an underscore, a bad user id, TLS or WebSocket instead of REALITY TCP, no
  // public key, no sni, another flow, and a bad percent escape.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "请粘贴"},
      {"trojan://secret@203.0.113.1:443", "只支持 ss:// 或 vless://"},
      {"ss://!!!@203.0.113.1:1", "格式无效"},
      {"ss://" + b64url("rc4-md5:secret") + "@203.0.113.1:1",
       "不支持的 Shadowsocks 加密方式：rc4-md5"},
      {"ss://2022-blake3-aes-256-gcm:" + percent_encoded(key_of(16)) + "@203.0.113.1:1",
       "SS2022 密钥格式无效"},
      {"ss://" + b64url("aes-128-gcm:secret") + "@203.0.113.1:0", "端口"},
      {"ss://" + b64url("aes-128-gcm:secret") + "@203.0.113.1", "端口"},
      {"ss://" + b64url("aes-128-gcm:secret") + "@bad_host:1", "服务器地址无效"},
      {vless(kReality, "not-a-uuid"), "用户 ID 无效"},
      {vless("security=tls&sni=a.example&pbk=" + kRealityKey), "REALITY TCP"},
      {vless("security=reality&type=ws&sni=a.example&pbk=" + kRealityKey), "REALITY TCP"},
      {vless("security=reality&sni=a.example"), "公钥"},
      {vless("security=reality&pbk=" + kRealityKey), "sni"},
      {vless(kReality + "&flow=xtls-rprx-direct"), "流控"},
      {vless(kReality + "&sid=%ZZ"), "编码无效"},
  };
  for (const auto& [link, expected] : cases) {
    const Outcome refused = run({"node", "import", "--link", "-"}, {.input = link + "\n"});
    EXPECT_NE(refused.exit_status, 0) << link;
    EXPECT_NE(refused.err.find(expected), std::string::npos) << link << ": " << refused.err;
    // Several links carry the word secret, so its absence shows the error never echoes the link.
    EXPECT_EQ(refused.err.find("secret"), std::string::npos) << "error repeats the link";
  }
  // No refused link stored a node.
  EXPECT_TRUE(state()["nodes"].empty());
}

// A link may replace a node's credential, even with another method and password, only when it
// names the same kind of server, host and port; each mismatch below changes one of these.
TEST_F(ShareLinks, AuthenticationLinkMustMatchTheNode) {
  const std::string link = "ss://" + b64url("aes-128-gcm:old") + "@203.0.113.1:8388";
  const std::string id =
      must({"node", "import", "--link", "-"}, {.input = link}).line_after("节点编号 ");
  must({"node", "auth", id, "--link", "-"},
       {.input = "ss://" + b64url("aes-256-gcm:new") + "@203.0.113.1:8388\n"});
  const std::vector<std::string> mismatches = {
      "ss://" + b64url("aes-128-gcm:new") + "@203.0.113.2:8388",
      "ss://" + b64url("aes-128-gcm:new") + "@203.0.113.1:8389",
      vless(kReality),
  };
  for (const auto& other : mismatches) {
    const Outcome refused = run({"node", "auth", id, "--link", "-"}, {.input = other});
    EXPECT_NE(refused.err.find("不一致"), std::string::npos) << other << ": " << refused.err;
  }
  // Clearing the credential with --none is refused for a node imported from a Shadowsocks link.
  const Outcome none = run({"node", "auth", id, "--none"});
  EXPECT_NE(none.exit_status, 0) << "a Shadowsocks node's credential comes from its link";
}

}  // namespace
}  // namespace quorl::standin::test
