// No password, share-link secret or VLESS user identifier ever leaves the credentials file.
#include <sys/stat.h>

#include <filesystem>

#include "standin_fixture.h"
#include "support/base64.h"

namespace quorl::standin::test {
namespace {

using Secrets = StandinTest;

// Three distinct values that are easy to search for; the password includes non-ASCII characters.
constexpr std::string_view kPassword = "S3cr3t-pässwörd";
constexpr std::string_view kShadowsocksPassword = "ss-Geheimnis-42";
constexpr std::string_view kUserId = "0d9e5c1a-7b2f-4e3d-8c6a-5f4e3d2c1b0a";

// The secret sits inside base64 of method and password, so finding the plain password anywhere
// would show the program wrote the decoded text.
std::string shadowsocks_link() {
  return "ss://" + base64::encode_url_unpadded("aes-256-gcm:" + std::string(kShadowsocksPassword)) +
         "@127.0.0.1:8388#mine";
}

// The host is a parameter, so one link matches a server on loopback and another names a different
// server.
std::string vless_link(std::string_view host) {
  return "vless://" + std::string(kUserId) + "@" + std::string(host) +
         ":443?security=reality&sni=www.example.com&pbk="
         "SbVKOEMjK0sIlbwg4akyBg5mL5KZwwB-ed4eEE7YnRc&type=tcp";
}

// Keeps labelled texts and checks every one for a secret, naming the label of each text that
// contains it.
class SecretSearch {
 public:
  void add(std::string_view where, const std::string& text) { texts_.emplace_back(where, text); }
  void expect_absent(std::string_view secret) const {
    for (const auto& [where, text] : texts_) {
      EXPECT_EQ(text.find(secret), std::string::npos) << secret << " found in " << where;
    }
  }

 private:
  std::vector<std::pair<std::string, std::string>> texts_;
};

TEST_F(Secrets, NeverInOutputLogStateOrConfiguration) {
  SecretSearch search;
  // Both output streams of a run are kept, each under its own label.
  auto record = [&](std::string_view what, const Outcome& result) {
    search.add(std::string(what) + " stdout", result.out);
    search.add(std::string(what) + " stderr", result.err);
  };
  // "--password -" reads the password from standard input, fed here with a trailing newline.
  const Outcome added =
      must({"node", "add", "--name", "带认证", "--region", "us", "--kind", "socks5", "--host",
            "127.0.0.1", "--port", "1080", "--username", "carol", "--password", "-"},
           {.input = std::string(kPassword) + "\n"});
  record("node add", added);
  const std::string socks = added.line_after("节点编号 ");
  record("node auth", must({"node", "auth", socks, "--username", "carol", "--password", "-"},
                           {.input = std::string(kPassword) + "\n"}));
  const Outcome imported = must({"node", "import", "--link", "-"}, {.input = shadowsocks_link()});
  record("node import", imported);
  const std::string ss = imported.line_after("节点编号 ");
  // The quick environment takes a VLESS link, so the user identifier travels through this run.
  record("env quick", must({"env", "quick", "--link", "-"}, {.input = vless_link("127.0.0.1")}));
  // A link for another server is refused without repeating it.
  record("node auth refused",
         run({"node", "auth", ss, "--link", "-"}, {.input = vless_link("127.0.0.2")}));
  // The outcome of the check is not asserted; only its output is searched.
  record("check", run({"check", socks}));
  record("state", must({"state", "--json"}));
  // The diagnostics file is written beside the workspace, not inside it, and is searched
  // separately below.
  must({"diagnostics", "export", (root_ / "diag.json").string()});

  search.add("run log", read_file(log_file_));
  search.add("diagnostics", read_file(root_ / "diag.json"));
  // Every file in the workspace at any depth is searched, except credentials.json, the one place
  // the secrets may be kept.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(workspace_)) {
    if (entry.is_regular_file() && entry.path().filename() != "credentials.json") {
      search.add(entry.path().string(), read_file(entry.path()));
    }
  }
  search.expect_absent(kPassword);
  search.expect_absent(kShadowsocksPassword);
  search.expect_absent(kUserId);

  struct stat info {};
  ASSERT_EQ(::stat((workspace_ / "credentials.json").c_str(), &info), 0);
  // The permission bits must be exactly owner read and write, with nothing for group or others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Secrets written directly on the command line are refused, and neither the error nor the run log
// may show them.
TEST_F(Secrets, InlineSecretsAreRefusedAndMaskedInTheLog) {
  const Outcome password =
      run({"node", "add", "--name", "n", "--region", "us", "--kind", "socks5", "--host",
           "127.0.0.1", "--port", "1", "--username", "u", "--password", "hunter2"});
  EXPECT_NE(password.exit_status, 0);
  const Outcome link = run({"node", "import", "--link", shadowsocks_link()});
  EXPECT_NE(link.exit_status, 0);

  // Both refusal messages are checked for both secrets.
  for (const Outcome* result : {&password, &link}) {
    EXPECT_EQ(result->err.find("hunter2"), std::string::npos);
    EXPECT_EQ(result->err.find(kShadowsocksPassword), std::string::npos);
  }
  const std::string log = read_file(log_file_);
  EXPECT_EQ(log.find("hunter2"), std::string::npos);
  // The log must not carry the link at all, not even its scheme, and the masked argument shows as
  // <hidden>.
  EXPECT_EQ(log.find("ss://"), std::string::npos);
  EXPECT_NE(log.find("<hidden>"), std::string::npos);
  EXPECT_TRUE(state()["nodes"].empty());
}

}  // namespace
}  // namespace quorl::standin::test
