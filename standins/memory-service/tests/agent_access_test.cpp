// AI access: connecting installed clients writes their own configuration without losing what
// else is in it; profiles are checked; what a reader may see follows its scopes; project grants.

#include <gtest/gtest.h>

#include "json_file.h"
#include "service_process.h"

namespace memory_standin::testing {
namespace {

namespace fs = std::filesystem;

// A shell script of that name in the volume's bin folder is what makes the client read as
// installed in the answers below.
void install(const Volume& volume, std::string program) {
  volume.write(volume.bin() / program, "#!/bin/sh\n");
  fs::permissions(volume.bin() / program, fs::perms::owner_all);
}

// Returns null when no client has that id, so checks on the result read as null.
json available_entry(const json& available, std::string_view id) {
  for (const auto& client : available["clients"])
    if (client["id"] == id) return client;
  return json();
}

TEST(MemoryStandinAgentAccess, ConnectingWritesTheClientsOwnConfigurationAndKeepsTheRest) {
  Volume volume;
  install(volume, "claude");
  install(volume, "codex");
  // Another server and an unrelated member are placed first so the test can check that both
  // survive connecting.
  volume.write(volume.root() / "Clients/Claude/.claude.json",
               R"({"theme":"dark","mcpServers":{"other":{"command":"x"}}})");
  // An older recallory table with a stale command sits before an unrelated [other] table. The old
  // command must go, the table must appear once, and [other] must stay intact.
  volume.write(
      volume.root() / "Clients/Codex/config.toml",
      "model = \"o3\"\n\n[mcp_servers.recallory]\ncommand = \"old\"\n\n[other]\nkey = 1\n");
  ServiceProcess service(volume);

  // Connecting codex twice checks that a second connect rewrites the table instead of appending
  // another.
  for (std::string id : {"claude", "codex", "codex"}) {
    SCOPED_TRACE(id);
    Reply connected = service.call("connectAgent", json::array({id}));
    ASSERT_TRUE(connected) << connected.error.value_or("");
    EXPECT_EQ((*connected.result)["ok"], true);
    json registered = available_entry((*connected.result)["available"], id);
    EXPECT_EQ(registered["installed"], true);
    // The client registered for this id is the one the state now selects.
    EXPECT_EQ(registered["registeredClientId"], (*connected.result)["state"]["selectedClientId"]);
  }
  json claude = read_json(volume.root() / "Clients/Claude/.claude.json", json());
  EXPECT_EQ(claude["theme"], "dark");
  EXPECT_EQ(claude["mcpServers"]["other"]["command"], "x");
  EXPECT_TRUE(claude["mcpServers"]["recallory"]["args"][0] == "--quorl-memory-mcp");
  std::string codex = read_text(volume.root() / "Clients/Codex/config.toml").value_or("");
  EXPECT_NE(codex.find("model = \"o3\""), std::string::npos) << codex;
  EXPECT_NE(codex.find("[other]\nkey = 1"), std::string::npos) << codex;
  EXPECT_EQ(codex.find("command = \"old\""), std::string::npos) << codex;
  // Equal first and last positions rule out a duplicate header.
  EXPECT_EQ(codex.find("[mcp_servers.recallory]"), codex.rfind("[mcp_servers.recallory]")) << codex;

  // A client that is not installed is not taken for connected; its configuration is offered.
  Reply missing = service.call("connectAgent", json::array({"gemini"}));
  ASSERT_TRUE(missing);
  EXPECT_EQ((*missing.result)["ok"], false);
  // Even when connecting fails, a non-empty manual configuration is returned for the user to copy.
  EXPECT_NE((*missing.result)["manual"], "");
  EXPECT_TRUE(
      available_entry((*missing.result)["available"], "gemini")["registeredClientId"].is_null());
}

TEST(MemoryStandinAgentAccess, ProfilesAreCheckedAndReadersFollowTheirScopes) {
  Volume volume;
  ServiceProcess service(volume);
  ASSERT_TRUE(service.call("snapshot"));
  volume.write(volume.brain() / "skills/a/SKILL.md", "---\nname: a\n---\n");
  volume.write(volume.brain() / "projects/default/plan.md", "# 计划\n");
  auto save = [&](json changes) {
    json profile = {{"name", "Reader"},
                    {"enabled", true},
                    {"mode", "read"},
                    {"projectAccess",
                     {{"mode", "selected"}, {"includeGlobal", false}, {"projectIds", {"default"}}}},
                    {"choices", {{{"libraryId", "default"}, {"scopes", {"knowledge"}}}}}};
    // update merges the changes over a valid profile at the top level, so each case breaks exactly
    // one field.
    profile.update(changes);
    return service.call("saveAgentClient", json::array({profile}));
  };
  struct Case {
    json changes;
    std::string_view error;
  };
  // The first case shows that a name of blanks counts as empty, and the second shows that 81
  // characters exceeds the 80 allowed.
  const Case cases[] = {
      {{{"name", "  "}}, "智能体名称不能为空。"},
      {{{"name", std::string(81, 'n')}}, "智能体名称最多 80 个字符。"},
      {{{"mode", "write"}}, "权限无效：write"},
      {{{"choices", {{{"libraryId", "nowhere"}, {"scopes", {"skills"}}}}}},
       "资料库不存在：nowhere"},
      {{{"choices", {{{"libraryId", "default"}, {"scopes", {"secrets"}}}}}},
       "读取范围无效：secrets"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.changes.dump());
    EXPECT_EQ(save(row.changes).error, row.error);
  }
  // The unchanged profile is valid. Saving it a second time is refused because the name is already
  // taken.
  ASSERT_TRUE(save(json::object()));
  EXPECT_EQ(save(json::object()).error, "已有同名智能体：Reader");

  auto allowed = [&](std::string path) {
    json answer =
        *service.call("catalogRead", json::array({{{"libraryId", "default"}, {"path", path}}}))
             .result;
    // Only one profile has been saved, so the first agent in the read status is Reader.
    return answer["status"]["agents"][0]["allowed"];
  };
  // Reader's projectAccess selects the default project, and this file lies under projects/default.
  EXPECT_EQ(allowed("projects/default/plan.md"), true);
  EXPECT_EQ(allowed("skills/a/SKILL.md"), false);  // no "skills" scope
}

TEST(MemoryStandinAgentAccess, ProjectGrantsAreKeptAndRevoked) {
  Volume volume;
  ServiceProcess service(volume);
  // A fixed environment id, so status() and connect() refer to the same environment.
  const std::string environment = "0f8fad5b-d9cb-469f-a165-70867728950e";
  auto connect = [&](json changes) {
    // The base request is valid; each call overrides one field to test one check.
    json request = {
        {"clientId", "codex"}, {"environmentId", environment},          {"libraryId", "default"},
        {"mode", "propose"},   {"profileDirectory", "/profiles/codex"}, {"projectId", "default"}};
    request.update(changes);
    return service.call("connectProjectAgent", json::array({request}));
  };
  auto status = [&] {
    return *service
                .call("projectAgentStatus", json::array({{{"libraryId", "default"},
                                                          {"projectId", "default"},
                                                          {"environmentId", environment},
                                                          {"clientId", "codex"}}}))
                .result;
  };
  EXPECT_EQ(status()["enabled"], false);
  EXPECT_EQ(connect({{"projectId", "nothing"}}).error, "项目不存在：nothing");
  // propose and read are accepted, but write is refused for project grants.
  EXPECT_EQ(connect({{"mode", "write"}}).error, "客户端或授权范围无效。");
  Reply granted = connect(json::object());
  ASSERT_TRUE(granted) << granted.error.value_or("");
  EXPECT_EQ(status()["enabled"], true);
  EXPECT_EQ(status()["mode"], "propose");
  EXPECT_EQ(status()["clientId"], (*granted.result)["clientId"]);

  // Revoking uses the client id the grant returned.
  ASSERT_TRUE(service.call("revokeAgentClient", json::array({(*granted.result)["clientId"]})));
  EXPECT_EQ(status()["enabled"], false);
  // Connecting again turns the same grant back on.
  ASSERT_TRUE(connect({{"mode", "read"}}));
  // Connecting again keeps the same client id and takes the new mode.
  EXPECT_EQ(status()["clientId"], (*granted.result)["clientId"]);
  EXPECT_EQ(status()["mode"], "read");
}

}  // namespace
}  // namespace memory_standin::testing
