// Every command line the client builds, word for word, as the runner hands it over.
#include <sys/stat.h>

#include <fstream>

#include "standin_fixture.h"

namespace quorl::standin::test {
namespace {

using CommandLines = StandinTest;

// A copy of the record with that id, or null: reports are temporaries.
nlohmann::json find_record(const nlohmann::json& list, const std::string& id) {
  // Records are matched on their "id" field; the first match is returned as a copy.
  for (const auto& record : list) {
    if (record["id"] == id) return record;
  }
  // Not found gives a JSON null, which callers test with is_null.
  return nullptr;
}

TEST_F(CommandLines, NodeLines) {
  const std::string plain = add_node("办公 01");
  // 36 characters is the length of a hyphenated UUID, the shape of the ids used in the refusal
  // tests.
  ASSERT_EQ(plain.size(), 36u);

  // With a user name the password comes on standard input, followed by the runner's line feed.
  const std::string with_auth =
      must({"node", "add", "--name", "新加坡 02", "--region", "sg", "--kind", "http", "--host",
            "203.0.113.10", "--port", "3128", "--username", "alice", "--password", "-"},
           {.input = "pw\n"})
          .line_after("节点编号 ");
  // A user name with an empty password: the runner writes just a line feed.
  must({"node", "add", "--name", "空密码", "--region", "us", "--kind", "socks5", "--host",
        "127.0.0.1", "--port", "1081", "--username", " ", "--password", "-"},
       {.input = "\n"});

  must({"node", "edit", plain, "--name", "办公 01 改", "--region", "jp"});
  // "--none" clears the credentials; the next line sets new ones, again with the password read
  // from standard input.
  must({"node", "auth", plain, "--none"});
  must({"node", "auth", plain, "--username", "bob", "--password", "-"}, {.input = "x\n"});

  auto nodes = state()["nodes"];
  // Three nodes: the plain one, the HTTP one and the one with an empty password.
  ASSERT_EQ(nodes.size(), 3u);
  const auto edited = find_record(nodes, plain);
  ASSERT_FALSE(edited.is_null());
  EXPECT_EQ(edited["name"], "办公 01 改");
  EXPECT_EQ(edited["region"], "jp");
  const auto http = find_record(nodes, with_auth);
  ASSERT_FALSE(http.is_null());
  EXPECT_EQ(http["kind"], "http");
  EXPECT_EQ(http["port"], 3128);

  must({"node", "remove", plain});
  EXPECT_TRUE(find_record(state()["nodes"], plain).is_null());
}

TEST_F(CommandLines, EnvironmentLines) {
  const std::string node = add_node("美国节点");
  // env add with empty node, locale and window: exactly twelve words.
  const std::string bare = add_environment("草稿");
  // With every option given; the new id is the text after the "环境编号 " label in the output.
  const std::string full =
      must({"env", "add", "--name", "完整", "--region", "us", "--node", node, "--scale", "125",
            "--color", "dark", "--locale", "en-GB", "--window", "1440x900"})
          .line_after("环境编号 ");

  auto environments = state()["environments"];
  const auto draft = find_record(environments, bare);
  ASSERT_FALSE(draft.is_null());
  // Bare defaults: no node, locale en-US, and width 1280, the Environment struct's own default.
  EXPECT_EQ(draft["nodeId"], "");
  EXPECT_EQ(draft["locale"], "en-US");
  EXPECT_EQ(draft["windowWidth"], 1280);
  const auto complete = find_record(environments, full);
  ASSERT_FALSE(complete.is_null());
  EXPECT_EQ(complete["nodeId"], node);
  EXPECT_EQ(complete["locale"], "en-GB");
  EXPECT_EQ(complete["windowWidth"], 1440);
  EXPECT_EQ(complete["windowHeight"], 900);
  EXPECT_EQ(complete["deviceScale"], "125");
  EXPECT_EQ(complete["colorScheme"], "dark");

  // env edit always has seventeen words: "none" for no node, an empty word for the locale.
  must({"env", "edit", full, "--name", "完整 改", "--region", "us", "--node", "none", "--locale",
        "", "--window", "1280x820", "--scale", "system", "--color", "light"});
  // Node "none" clears nodeId, and the empty locale word puts back en-US rather than keeping
  // en-GB.
  const auto edited = find_record(state()["environments"], full);
  ASSERT_FALSE(edited.is_null());
  EXPECT_EQ(edited["name"], "完整 改");
  EXPECT_EQ(edited["nodeId"], "");
  EXPECT_EQ(edited["locale"], "en-US");
  EXPECT_EQ(edited["windowHeight"], 820);

  const std::string copy = must({"env", "copy", full}).line_after("环境编号 ");
  const auto copied = find_record(state()["environments"], copy);
  ASSERT_FALSE(copied.is_null());
  // A copy takes the source name plus " 副本" and keeps its settings, such as the light colour
  // scheme.
  EXPECT_EQ(copied["name"], "完整 改 副本");
  EXPECT_EQ(copied["colorScheme"], "light");

  must({"env", "remove", bare});
  EXPECT_TRUE(find_record(state()["environments"], bare).is_null());
  // Only the record goes: the profile folder made for the environment stays on disk.
  EXPECT_TRUE(std::filesystem::exists(workspace_ / "Profiles" / bare))
      << "removing the configuration keeps the profile folder";
}

TEST_F(CommandLines, QuickCreation) {
  const std::string node = add_node("现有节点");
  const Outcome from_node = must({"env", "quick", "--node", node});
  const std::string first = from_node.line_after("环境编号 ");
  // The check after this searches back for a line feed from the second-to-last byte, which skips
  // the output's final line feed and lands on the start of the last line.
  ASSERT_EQ(first.size(), 36u);
  // The page shows the last line that is not the identifier line.
  EXPECT_FALSE(from_node.out.substr(from_node.out.rfind('\n', from_node.out.size() - 2) + 1)
                   .starts_with("环境编号"));

  // A REALITY TCP link of the form parse_share_link reads; it is sent twice below, once bare and
  // once padded.
  const std::string link =
      "vless://6f6c2fb4-9c1c-4b59-9a63-3c4a86e1a2d1@198.51.100.20:443?encryption=none&security="
      "reality&sni=www.example.com&fp=chrome&pbk=SbVKOEMjK0sIlbwg4akyBg5mL5KZwwB-ed4eEE7YnRc&"
      "sid=6ba85179e30d4fc2&type=tcp&flow=xtls-rprx-vision#v";
  const std::string second =
      must({"env", "quick", "--link", "-"}, {.input = link + "\n"}).line_after("环境编号 ");
  const std::string named =
      must({"env", "quick", "--name", "东京", "--link", "-"}, {.input = "  " + link + " \n"})
          .line_after("环境编号 ");

  auto report = state();
  const auto one = find_record(report["environments"], first);
  const auto two = find_record(report["environments"], second);
  const auto three = find_record(report["environments"], named);
  ASSERT_FALSE(one.is_null() || two.is_null() || three.is_null());
  // Without --name an environment is named after its region plus a running count, 1 then 2; the
  // link's own tag "v" is not used. With --name the given name is kept.
  EXPECT_EQ(one["name"], "美国 1");
  EXPECT_EQ(one["nodeId"], node);
  EXPECT_EQ(two["name"], "美国 2");
  EXPECT_EQ(three["name"], "东京");
  // The existing node plus one per link import, even though both links are the same.
  EXPECT_EQ(report["nodes"].size(), 3u) << "each link import brings its own node";

  // A link of white space only reaches the program as a lone line feed.
  const Outcome blank = run({"env", "quick", "--link", "-"}, {.input = "\n"});
  EXPECT_NE(blank.exit_status, 0);
  // The whole standard error is compared byte for byte, including the final line feed.
  EXPECT_EQ(blank.err, "错误：请粘贴 ss:// 或 vless:// 节点链接\n");
}

TEST_F(CommandLines, PlatformAndChannelLines) {
  const std::string environment = add_environment("店铺环境");
  const std::string platform =
      must({"platform", "add", "--name", "独立站", "--url", "https://shop.example.com"})
          .line_after("平台编号 ");
  // An http address with a trailing slash is accepted and stored unchanged.
  must({"platform", "edit", platform, "--name", "独立站 2", "--url", "http://shop.example.org/"});
  const std::string channel = must({"channel", "add", "--name", "美国主店", "--platform", platform,
                                    "--env", environment, "--note", ""})
                                  .line_after("渠道编号 ");
  must({"channel", "edit", channel, "--name", "美国主店", "--platform", platform, "--env",
        environment, "--note", "负责北美市场\n第二行"});

  auto report = state();
  ASSERT_EQ(report["platforms"].size(), 1u);
  EXPECT_EQ(report["platforms"][0]["name"], "独立站 2");
  EXPECT_EQ(report["platforms"][0]["url"], "http://shop.example.org/");
  ASSERT_EQ(report["channels"].size(), 1u);
  // Channel fields appear in the report under snake_case keys, unlike the camelCase keys of
  // environments and the proxy core.
  EXPECT_EQ(report["channels"][0]["platform_id"], platform);
  EXPECT_EQ(report["channels"][0]["environment_id"], environment);
  EXPECT_EQ(report["channels"][0]["note"], "负责北美市场\n第二行");

  // A platform that a channel still names is refused; once the channel is removed, the platform
  // can go too.
  const Outcome refused = run({"platform", "remove", platform});
  EXPECT_NE(refused.exit_status, 0) << "a platform with channels stays";
  must({"channel", "remove", channel});
  must({"platform", "remove", platform});
  report = state();
  EXPECT_TRUE(report["platforms"].empty());
  EXPECT_TRUE(report["channels"].empty());
}

TEST_F(CommandLines, CoreSetChromePrepareAndDiagnostics) {
  const auto engine = root_ / "sing-box";
  std::ofstream(engine) << "#!/bin/sh\necho sing-box\n";
  ::chmod(engine.c_str(), 0755);
  must({"core", "set", engine.string()});
  must({"chrome", "prepare"});

  auto report = state();
  EXPECT_EQ(report["proxyCore"]["path"], engine.string());
  // 64 characters: a SHA-256 digest in hexadecimal.
  EXPECT_EQ(report["proxyCore"]["sha256"].get<std::string>().size(), 64u);
  EXPECT_EQ(report["proxyCore"]["expectedVersion"], "1.14.4");
  EXPECT_FALSE(report["copies"][0]["version"].get<std::string>().empty());

  const auto summary_file = root_ / "Quorl-diagnostics-1-2.json";
  must({"diagnostics", "export", summary_file.string()});
  const auto summary = nlohmann::json::parse(read_file(summary_file));
  // The file is unchanged since "core set", so its digest still matches the stored one.
  EXPECT_EQ(summary["proxyCore"]["matches"], true);
  EXPECT_EQ(summary["counts"]["environments"], 0);

  const Outcome again = run({"diagnostics", "export", summary_file.string()});
  // Exporting to the same path again fails instead of replacing the summary.
  EXPECT_NE(again.exit_status, 0) << "an existing file is never overwritten";

  // Appending a line changes the file's digest, so the next summary reports a mismatch.
  std::ofstream(engine, std::ios::app) << "# changed\n";
  const auto second_file = root_ / "Quorl-diagnostics-3-4.json";
  must({"diagnostics", "export", second_file.string()});
  EXPECT_EQ(nlohmann::json::parse(read_file(second_file))["proxyCore"]["matches"], false);
}

TEST_F(CommandLines, MemoryProfileAnswersOneJsonString) {
  const std::string environment = add_environment("智能体");
  const Outcome profile = must({"memory-profile", environment, "codex"});
  // Standard output as a whole must parse as a single JSON string, the folder path.
  const auto value = nlohmann::json::parse(profile.out);
  ASSERT_TRUE(value.is_string()) << profile.out;
  const std::filesystem::path folder = value.get<std::string>();
  EXPECT_TRUE(folder.is_absolute());
  EXPECT_TRUE(folder.string().starts_with(workspace_.string() + "/"));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  // Each agent name gets its own folder within the same environment.
  EXPECT_NE(must({"memory-profile", environment, "claude-code"}).out, profile.out);

  std::string upper = environment;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Refused: an agent name in other letter case, the environment id in upper case and an unknown
  // id; each refusal writes nothing to standard output.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"memory-profile", environment, "Codex"},
           {"memory-profile", upper, "codex"},
           {"memory-profile", "6f6c2fb4-9c1c-4b59-9a63-3c4a86e1a2d1", "codex"}}) {
    const Outcome refused = run(args);
    EXPECT_NE(refused.exit_status, 0) << ::testing::PrintToString(args);
    EXPECT_TRUE(refused.out.empty());
  }
}

}  // namespace
}  // namespace quorl::standin::test
