// "state --json": every member the workspace pages read, with its shape.
#include <regex>

#include "standin_fixture.h"

namespace quorl::standin::test {
namespace {

using StateReport = StandinTest;

// Only lower-case hex in 8-4-4-4-12 groups matches, so upper-case or braced identifiers fail, and
// anything that is not a string is false; the pattern is compiled once.
bool is_canonical_uuid(const nlohmann::json& value) {
  static const std::regex form("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");
  return value.is_string() && std::regex_match(value.get<std::string>(), form);
}

TEST_F(StateReport, EmptyWorkspaceCarriesEveryMember) {
  const Outcome result = must({"state", "--json"});
  // The only newline must be the last character, so the report is exactly one line.
  EXPECT_EQ(result.out.find('\n'), result.out.size() - 1) << "one line of JSON";
  const auto report = nlohmann::json::parse(result.out);

  EXPECT_TRUE(report["version"].is_string());
  EXPECT_EQ(report["workspace"], workspace_.string());
  // With no control file the report shows macos, browser preparation on, the bundled core present
  // and no proxyCore.
  EXPECT_EQ(report["runtime"]["platform"], "macos");
  EXPECT_EQ(report["runtime"]["browserPreparation"], true);
  for (const char* list : {"nodes", "environments", "platforms", "channels", "audit"}) {
    EXPECT_TRUE(report[list].is_array() && report[list].empty()) << list;
  }
  EXPECT_TRUE(report["logs"].is_object());
  EXPECT_TRUE(report["proxyCore"].is_null());
  EXPECT_EQ(report["bundledCore"], true);

  // Exactly five regions, the first being us with en-US.
  ASSERT_EQ(report["regions"].size(), 5u);
  EXPECT_EQ(report["regions"][0], (nlohmann::json{{"code", "us"}, {"defaultLocale", "en-US"}}));
  for (const auto& region : report["regions"]) {
    EXPECT_TRUE(region["code"].is_string() && region["defaultLocale"].is_string());
  }

  bool chrome = false;
  // Every copy has a name and label, is desktop or cli, and has no version before preparation; one
  // must be named chrome.
  for (const auto& copy : report["copies"]) {
    EXPECT_TRUE(copy["name"].is_string() && copy["label"].is_string());
    EXPECT_TRUE(copy["kind"] == "desktop" || copy["kind"] == "cli");
    EXPECT_TRUE(copy["version"].is_null()) << "nothing is prepared yet";
    chrome |= copy["name"] == "chrome";
  }
  EXPECT_TRUE(chrome);
  // Only the type of each app is checked; an empty list also passes.
  for (const auto& app : report["apps"]) EXPECT_TRUE(app.is_string());
}

// Builds linked records: a node, an environment using it, a backup of that environment, a
// platform, and a channel joining the platform and the environment.
TEST_F(StateReport, RecordsHaveThePagesShapes) {
  const std::string node = add_node("节点 A", "127.0.0.1", "1080", "hk");
  const std::string environment = add_environment("环境 A", node, "hk");
  must({"backup", "create", environment});
  const std::string platform =
      must({"platform", "add", "--name", "平台", "--url", "https://example.com"})
          .line_after("平台编号 ");
  must({"channel", "add", "--name", "渠道", "--platform", platform, "--env", environment, "--note",
        "备注"});

  const auto report = state();
  const auto& n = report["nodes"][0];
  EXPECT_TRUE(is_canonical_uuid(n["id"]));
  EXPECT_EQ(n["name"], "节点 A");
  EXPECT_EQ(n["region"], "hk");
  EXPECT_EQ(n["kind"], "socks5");
  EXPECT_EQ(n["host"], "127.0.0.1");
  EXPECT_EQ(n["port"], 1080);
  // usedBy lists the names of the environments using the node, not their ids.
  EXPECT_EQ(n["usedBy"], nlohmann::json::array({"环境 A"}));

  const auto& e = report["environments"][0];
  EXPECT_TRUE(is_canonical_uuid(e["id"]));
  EXPECT_EQ(e["region"], "hk");
  EXPECT_EQ(e["nodeId"], node);
  // The locale follows the region: hk gives zh-HK, as us gives en-US in the region list.
  EXPECT_EQ(e["locale"], "zh-HK");
  EXPECT_EQ(e["deviceScale"], "system");
  EXPECT_EQ(e["colorScheme"], "system");
  EXPECT_EQ(e["running"], false);
  // The profile folder sits under Workspace/Profiles, is named by the environment id, and must
  // already exist.
  EXPECT_EQ(e["profileDir"], (workspace_ / "Profiles" / environment).string());
  EXPECT_TRUE(std::filesystem::is_directory(e["profileDir"].get<std::string>()));
  ASSERT_EQ(e["backups"].size(), 1u);
  const auto& backup = e["backups"][0];
  EXPECT_TRUE(is_canonical_uuid(backup["id"]));
  EXPECT_EQ(backup["kind"], "backup");
  EXPECT_TRUE(backup["createdAt"].is_number_integer() && backup["files"].is_number_integer() &&
              backup["bytes"].is_number_integer());

  // logs maps each environment id to an existing log folder.
  const std::string log_folder = report["logs"][environment];
  EXPECT_TRUE(std::filesystem::is_directory(log_folder));

  EXPECT_EQ(report["channels"][0]["note"], "备注");
  ASSERT_FALSE(report["audit"].empty());
  EXPECT_TRUE(report["audit"][0]["message"].is_string());
  // The audit time must be a real clock value, not zero.
  EXPECT_GT(report["audit"][0]["at"].get<std::int64_t>(), 1600000000);
}

TEST_F(StateReport, ControlFileSetsPlatformAndOutsideRuns) {
  // This environment has no node.
  const std::string environment = add_environment("外部运行");
  // The knobs override the runtime fields and list the environment as running outside the program;
  // with them set, removal, backup and chrome preparation must all be refused.
  control({{"platform", "windows"},
           {"browserPreparation", false},
           {"bundledCore", false},
           {"runningEnvironments", {environment}}});
  const auto report = state();
  EXPECT_EQ(report["runtime"]["platform"], "windows");
  EXPECT_EQ(report["runtime"]["browserPreparation"], false);
  EXPECT_EQ(report["bundledCore"], false);
  EXPECT_EQ(report["environments"][0]["running"], true);

  EXPECT_NE(run({"env", "remove", environment}).exit_status, 0);
  EXPECT_NE(run({"backup", "create", environment}).exit_status, 0);
  EXPECT_NE(run({"chrome", "prepare"}).exit_status, 0);
}

}  // namespace
}  // namespace quorl::standin::test
