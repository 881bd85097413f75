// The stand-in's answers against the shared answer shapes: every method of the app lock, the
// projects page, the memory page and the AI access page, called in an order where each call
// reads what the ones before it wrote.

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "service_process.h"
#include "shape_check.h"

namespace memory_standin::testing {
namespace {

// State carried from step to step: an `after` writes into it and a later `args` reads it. The
// recovery code goes from setup to reset, and record ids and revisions go from save to save.
// `proposal_id` equals the id of the proposal file that `fill` writes. `environment` is the single
// fixed id that both project-agent steps pass, so the status query finds what the connect step
// wrote.
struct Context {
  std::string recovery_code;
  std::string record_id, record_revision, older_decision;
  std::string skill_revision;
  std::string access_client;
  std::string proposal_id = "prop-5e6f7a8b9c0d";
  const std::string environment = "0f8fad5b-d9cb-469f-a165-70867728950e";
};

// One service call. `args` is built from the context only when the step runs, after every earlier
// step's `after` has updated it. A step with no `after` uses the default, which does nothing.
struct Step {
  std::string method;
  std::function<json(const Context&)> args;
  // Reads what the answer says into the context, and checks it against what was written.
  std::function<void(Context&, const json&)> after = [](Context&, const json&) {};
};

// Builds a heading line followed by lines numbered 2 to `count`, each ending in a newline; `count`
// 450 gives 450 lines. The text comes back wrapped in json, so callers unwrap it with
// `get<std::string>`.
json lines_of(int count) {
  std::string text = "# SQLite 索引\n";
  for (int i = 2; i <= count; ++i) text += "第 " + std::to_string(i) + " 行\n";
  return text;
}

// A library with something in every place the pages look.
void fill(const Volume& volume) {
  auto brain = volume.brain();
  volume.write(brain / "knowledge/sqlite.md", lines_of(450).get<std::string>());
  // 101 notes, named n1000 to n1100, one more than the directory page size of 100 used below. This
  // makes the listing report a next offset of 100.
  for (int i = 0; i < 101; ++i)
    volume.write(brain / "knowledge/notes" / ("n" + std::to_string(1000 + i) + ".md"),
                 "索引笔记\n");
  // The file the `fileAction` step renames to docs/new.md.
  volume.write(brain / "docs/old.md", "# 旧文档\n");
  // A skill with front matter. `skillDetail` reads its revision, and `saveSkill` overwrites it
  // against that revision.
  volume.write(brain / "skills/release-notes/SKILL.md",
               "---\nname: release-notes\ndescription: Write release notes.\n---\n\n# Notes\n");
  // A pending proposal whose id equals `Context::proposal_id`, so `resolveMemoryProposal` has
  // something to accept.
  volume.write(brain / "inbox/proposals/prop-5e6f7a8b9c0d.md",
               "---\nid: \"prop-5e6f7a8b9c0d\"\nstatus: \"pending\"\nclientId: \"\"\n"
               "project: \"default\"\nkind: \"decision\"\ncreatedAt: "
               "\"2025-06-01T07:40:00.000Z\"\ntitle: \"发布前先跑完整测试\"\n"
               "sources: [{\"title\":\"发布讨论\",\"path\":\"conversations/a.md\"}]\n---\n"
               "每次发布前运行完整测试套件。\n");
  // Logs and profiles go in the service's data directory, not in the library under `brain()`.
  volume.write(volume.memory() / "logs.json",
               R"({"logs":[{"id":"log-1","time":"2025-06-01T07:59:00.000Z","level":"success",)"
               R"("message":"记录已保存","libraryId":"default"}]})");
  volume.write(volume.memory() / "profiles.json",
               R"({"profiles":[{"id":"prof-1","name":"移动硬盘","kind":"local","scope":"backup",)"
               R"("localRoot":"/media/backup"}]})");
  // An executable script in the volume's bin directory. `environment_of` puts that directory first
  // on the service's PATH, so `connectAgent` with this name finds it there and answers ok.
  volume.write(volume.bin() / "claude", "#!/bin/sh\n");
  std::filesystem::permissions(volume.bin() / "claude", std::filesystem::perms::owner_all);
}

// Every field of a save request is filled in; only the title and `supersedes` change between
// calls. `supersedes` defaults to an empty array.
json decision(const std::string& title, json supersedes = json::array()) {
  return {{"libraryId", "default"},
          {"title", title},
          {"content", "本地索引使用 SQLite。"},
          {"project", "default"},
          {"kind", "decision"},
          {"status", "confirmed"},
          {"occurredAt", "2025-05-30"},
          {"supersedes", std::move(supersedes)}};
}

// The order matters. The lock steps use the PIN set by setup until reset changes it from 1234 to
// 2468, so disable must pass 2468. The three saves build the chain that the notebook, history and
// hand-off steps check.
std::vector<Step> steps() {
  return {
      {"appLockState", [](auto&) { return json::array(); }},
      {"setupAppLock",
       [](auto&) {
         // PIN and confirmation match. The answer carries the recovery code that the reset step
         // will need.
         return json::array({{{"pin", "1234"}, {"confirmPin", "1234"}, {"idleMinutes", 15}}});
       },
       [](Context& context, const json& answer) {
         context.recovery_code = answer["recoveryCode"];
       }},
      {"setAppLockIdle",
       [](auto&) {
         return json::array({{{"pin", "1234"}, {"idleMinutes", 30}}});
       },
       [](Context&, const json& answer) { EXPECT_EQ(answer["idleMinutes"], 30); }},
      {"lockApp", [](auto&) { return json::array(); },
       [](Context&, const json& answer) { EXPECT_EQ(answer["locked"], true); }},
      {"unlockApp", [](auto&) { return json::array({"1234"}); },
       [](Context&, const json& answer) { EXPECT_EQ(answer["locked"], false); }},
      {"resetAppLock",
       [](const Context& context) {
         // Reset is authorized by the recovery code, not the PIN, and sets the new PIN 2468.
         return json::array(
             {{{"recoveryCode", context.recovery_code}, {"pin", "2468"}, {"confirmPin", "2468"}}});
       },
       [](Context& context, const json& answer) {
         // Reset must hand out a new recovery code that differs from the one it consumed.
         EXPECT_NE(answer["recoveryCode"], context.recovery_code);
       }},
      {"disableAppLock", [](auto&) { return json::array({"2468"}); },
       [](Context&, const json& answer) { EXPECT_EQ(answer["enabled"], false); }},
      {"snapshot", [](auto&) { return json::array(); }},
      {"workspaceState", [](auto&) { return json::array(); }},
      {"saveNote", [](auto&) { return json::array({decision("旧的索引方案")}); },
       [](Context& context, const json& answer) { context.older_decision = answer["id"]; }},
      {"saveNote",
       [](const Context& context) {
         // The second decision supersedes the first one, whose id `after` stored. Its own id and
         // revision are kept for the edit in the next step.
         return json::array({decision("选择 SQLite 作为本地索引", {context.older_decision})});
       },
       [](Context& context, const json& answer) {
         context.record_id = answer["id"];
         context.record_revision = answer["revision"];
       }},
      {"saveNote",
       [](const Context& context) {
         // Edits the second record: same id, with `baseRevision` set to the revision just
         // returned, and new content. The stored revision is then replaced with the revision this
         // save returns.
         json edited = decision("选择 SQLite 作为本地索引", {context.older_decision});
         edited["id"] = context.record_id;
         edited["baseRevision"] = context.record_revision;
         edited["content"] = "本地索引使用 SQLite，理由是……";
         return json::array({edited});
       },
       [](Context& context, const json& answer) { context.record_revision = answer["revision"]; }},
      {"notebookState",
       [](auto&) {
         // Only confirmed records of the default project are listed, so a total of 1 shows that
         // the superseding save demoted the older decision.
         return json::array({{{"libraryId", "default"},
                              {"project", "default"},
                              {"status", "confirmed"},
                              {"limit", 4}}});
       },
       [](Context& context, const json& answer) {
         // The saved record is read back; the decision it replaced is no longer confirmed.
         ASSERT_EQ(answer["total"], 1);
         EXPECT_EQ(answer["records"][0]["id"], context.record_id);
         EXPECT_EQ(answer["records"][0]["revision"], context.record_revision);
         EXPECT_EQ(answer["records"][0]["content"], "本地索引使用 SQLite，理由是……");
       }},
      {"noteHistory",
       [](const Context& context) {
         return json::array({"default", context.record_id});
       },
       [](Context&, const json& answer) {
         // Two revisions: the edit and the content it replaced. Index 1 is the earlier one, as
         // records_test also shows.
         ASSERT_EQ(answer["revisions"].size(), 2u);
         EXPECT_EQ(answer["revisions"][1]["content"], "本地索引使用 SQLite。");
       }},
      {"exportHandoff", [](auto&) { return json::array({"default"}); },
       [](Context&, const json& answer) { EXPECT_EQ(answer["records"], 1); }},
      {"catalogList",
       [](auto&) {
         // Only the answer's shape is checked here. The query matches text that `fill` wrote into
         // the SQLite file and the notes.
         return json::array({{{"query", "索引"},
                              {"libraryId", "default"},
                              {"sort", "relevance"},
                              {"offset", 0},
                              {"limit", 30},
                              {"includeTests", false}}});
       }},
      {"catalogDirectory",
       [](auto&) {
         // First page of 100 of the 101 notes, starting at offset 0; a next offset of 100 is where
         // the second page would begin.
         return json::array({{{"libraryId", "default"},
                              {"path", "knowledge/notes"},
                              {"showHidden", false},
                              {"offset", 0},
                              {"limit", 100}}});
       },
       [](Context&, const json& answer) { EXPECT_EQ(answer["nextOffset"], 100); }},
      {"catalogRead",
       [](auto&) {
         return json::array({{{"libraryId", "default"},
                              {"path", "knowledge/sqlite.md"},
                              {"startLine", 1},
                              {"lineCount", 200}}});
       },
       [](Context&, const json& answer) { EXPECT_EQ(answer["nextLine"], 201); }},
      {"fileAction",
       [](auto&) {
         // Positional arguments: library, action, old path, new path.
         return json::array({"default", "rename", "docs/old.md", "docs/new.md"});
       }},
      {"listSkills", [](auto&) { return json::array(); }},
      {"skillDetail",
       [](auto&) {
         // The revision is kept as the `baseRevision` for the next save.
         return json::array({"default", "skills/release-notes/SKILL.md"});
       },
       [](Context& context, const json& answer) { context.skill_revision = answer["revision"]; }},
      {"saveSkill",
       [](const Context& context) {
         // Saves against the revision just read; one history entry means the replaced version was
         // kept.
         return json::array({{{"libraryId", "default"},
                              {"path", "skills/release-notes/SKILL.md"},
                              {"content", "---\nname: release-notes\n---\n\n# Release notes\n"},
                              {"baseRevision", context.skill_revision}}});
       },
       [](Context&, const json& answer) { EXPECT_EQ(answer["history"].size(), 1u); }},
      {"memoryProposals", [](auto&) { return json::array(); }},
      {"resolveMemoryProposal",
       [](const Context& context) {
         // Accepts the proposal written by `fill`.
         return json::array({context.proposal_id, "accept"});
       }},
      {"saveAgentClient",
       [](auto&) {
         // A client with access to every project plus global content, and three scopes in the
         // default library. The `selectedClientId` it answers with is what the select and revoke
         // steps pass.
         return json::array(
             {{{"name", "DeepSeek Harness"},
               {"enabled", true},
               {"mode", "propose"},
               {"projectIds", json::array()},
               {"projectAccess",
                {{"mode", "all"}, {"includeGlobal", true}, {"projectIds", json::array()}}},
               {"choices",
                {{{"libraryId", "default"}, {"scopes", {"skills", "knowledge", "memory"}}}}}}});
       },
       [](Context& context, const json& answer) {
         context.access_client = answer["selectedClientId"];
       }},
      {"agentAccess", [](auto&) { return json::array(); }},
      {"selectAgentClient",
       [](const Context& context) { return json::array({context.access_client}); }},
      {"agentClientsAvailable", [](auto&) { return json::array(); }},
      {"connectAgent", [](auto&) { return json::array({"claude"}); },
       [](Context&, const json& answer) { EXPECT_EQ(answer["ok"], true); }},
      {"revokeAgentClient",
       [](const Context& context) { return json::array({context.access_client}); }},
      {"connectProjectAgent",
       [](const Context& context) {
         // Connects a client for one library, project and environment. The status step passes the
         // same four values and expects this connection to show as enabled.
         return json::array({{{"clientId", "codex"},
                              {"environmentId", context.environment},
                              {"libraryId", "default"},
                              {"mode", "read"},
                              {"profileDirectory", "/tmp/profiles/codex"},
                              {"projectId", "default"}}});
       }},
      {"projectAgentStatus",
       [](const Context& context) {
         return json::array({{{"libraryId", "default"},
                              {"projectId", "default"},
                              {"environmentId", context.environment},
                              {"clientId", "codex"}}});
       },
       [](Context&, const json& answer) { EXPECT_EQ(answer["enabled"], true); }},
  };
}

// Runs every step against one service. Each answer must match the shared fixture shape for its
// method, the steps must cover every method, and the events must be well formed.
TEST(MemoryStandinContract, EveryAnswerHasTheShapeThePagesRead) {
  Volume volume;
  ServiceProcess service(volume);
  ASSERT_TRUE(service.call("snapshot"));  // the first use lays out the default library
  // Writes the test library into the tree the first snapshot has just laid out.
  fill(volume);

  Context context;
  std::set<std::string> called;
  std::vector<json> events;
  // `args` reads the context as the previous steps' `after` left it.
  for (const auto& step : steps()) {
    SCOPED_TRACE(step.method);
    Reply reply = service.call(step.method, step.args(context));
    // Stops at the first failed call, because later arguments depend on earlier answers.
    ASSERT_TRUE(reply) << reply.error.value_or("");
    expect_shape(fixture(step.method)["result"], *reply.result);
    step.after(context, *reply.result);
    called.insert(step.method);
    // Events from all calls are pooled for the sequence and shape checks below.
    events.insert(events.end(), reply.events.begin(), reply.events.end());
  }
  // Set equality fails if a method is called that is not listed here, or if a listed method is
  // never called. Repeated calls such as the three saves count once.
  const std::set<std::string> every_method = {"appLockState",       "unlockApp",
                                              "resetAppLock",       "lockApp",
                                              "setupAppLock",       "disableAppLock",
                                              "setAppLockIdle",     "snapshot",
                                              "workspaceState",     "catalogList",
                                              "catalogDirectory",   "catalogRead",
                                              "fileAction",         "notebookState",
                                              "saveNote",           "noteHistory",
                                              "exportHandoff",      "listSkills",
                                              "skillDetail",        "saveSkill",
                                              "memoryProposals",    "resolveMemoryProposal",
                                              "agentAccess",        "agentClientsAvailable",
                                              "connectAgent",       "revokeAgentClient",
                                              "saveAgentClient",    "selectAgentClient",
                                              "projectAgentStatus", "connectProjectAgent"};
  EXPECT_EQ(called, every_method);

  // Each change is announced with the next sequence of the same epoch.
  auto changes = payloads(events, "change");
  // Each change is compared with the first one's epoch and with the previous one's sequence. With
  // fewer than two changes the loop does nothing, and emptiness is caught below.
  for (std::size_t i = 1; i < changes.size(); ++i) {
    EXPECT_EQ(changes[i]["revision"]["epoch"], changes[0]["revision"]["epoch"]);
    EXPECT_GT(changes[i]["revision"]["sequence"], changes[i - 1]["revision"]["sequence"]);
  }

  // Events named lock and change are checked against the fixtures memory-lock and memory-change.
  for (const auto& [name, payload_list] :
       {std::pair{"memory-lock", payloads(events, "lock")},
        std::pair{"memory-change", payloads(events, "change")}}) {
    SCOPED_TRACE(name);
    // The run must have produced at least one event of each kind.
    ASSERT_FALSE(payload_list.empty());
    for (const auto& payload : payload_list)
      expect_shape(fixture("events/" + std::string(name))["payload"], payload);
  }
}

}  // namespace
}  // namespace memory_standin::testing
