// Skills saved with their history, and suggestions accepted into records or rejected.

#include <gtest/gtest.h>

#include "json_file.h"
#include "service_process.h"

namespace memory_standin::testing {
namespace {

// The skill's path relative to the library root. It is used both to write the file and as the
// `path` argument to the service.
constexpr std::string_view kSkill = "skills/release-notes/SKILL.md";

TEST(MemoryStandinSkills, ASaveKeepsTheTextItReplacesAndRefusesAStaleOne) {
  Volume volume;
  ServiceProcess service(volume);
  ASSERT_TRUE(service.call("snapshot"));
  volume.write(volume.brain() / kSkill, "---\nname: release-notes\ndescription: Notes.\n---\n旧\n");
  // This skill has no front-matter `name`. It is listed by its directory name, and it accounts for
  // the single warning.
  volume.write(volume.brain() / "skills/untitled/SKILL.md", "没有名字\n");

  json listed = *service.call("listSkills").result;
  ASSERT_EQ(listed["items"].size(), 2u);
  EXPECT_EQ(listed["items"][0]["name"], "release-notes");
  EXPECT_EQ(listed["items"][0]["directory"], "skills/release-notes");
  EXPECT_EQ(listed["items"][1]["name"], "untitled");
  EXPECT_EQ(listed["warnings"].size(), 1u);

  json detail = *service.call("skillDetail", json::array({"default", kSkill})).result;
  // Each save carries the revision its content was based on, which the service checks against the
  // current one before writing.
  auto save = [&](std::string content, std::string base) {
    return service.call("saveSkill", json::array({{{"libraryId", "default"},
                                                   {"path", kSkill},
                                                   {"content", content},
                                                   {"baseRevision", base}}}));
  };
  Reply saved = save("---\nname: release-notes\n---\n新\n", detail["revision"]);
  ASSERT_TRUE(saved) << saved.error.value_or("");
  EXPECT_EQ(read_text(volume.brain() / kSkill), "---\nname: release-notes\n---\n新\n");
  // Reusing the old revision after a successful save is refused, because the save moved the
  // revision on. A stale editor therefore cannot overwrite newer text.
  EXPECT_EQ(save("覆盖", detail["revision"]).error, "技能内容已被修改，请刷新后再保存。");

  json reread = *service.call("skillDetail", json::array({"default", kSkill})).result;
  EXPECT_EQ(reread["content"], "---\nname: release-notes\n---\n新\n");
  // History holds exactly the text the first save replaced; the refused save added nothing.
  ASSERT_EQ(reread["history"].size(), 1u);
  EXPECT_EQ(reread["history"][0]["content"],
            "---\nname: release-notes\ndescription: Notes.\n---\n旧\n");

  // `skillDetail` refuses a path that is not a `SKILL.md` and a path that climbs out of the
  // library with `..`.
  EXPECT_TRUE(service.call("skillDetail", json::array({"default", "docs/readme.md"})).error);
  EXPECT_TRUE(service.call("skillDetail", json::array({"default", "../SKILL.md"})).error);
}

// Writes a pending proposal with front matter. The body is the title plus a fixed suffix, which is
// what the accepted record's content is checked against.
std::string suggestion(std::string id, std::string title) {
  return "---\nid: \"" + id +
         "\"\nstatus: \"pending\"\nclientId: \"\"\nproject: \"default\"\n"
         "kind: \"decision\"\ncreatedAt: \"2025-06-01T07:40:00.000Z\"\ntitle: \"" +
         title + "\"\nsources: []\n---\n" + title + "的内容\n";
}

TEST(MemoryStandinSuggestions, AcceptingSavesARecordAndEachIsDecidedOnce) {
  Volume volume;
  ServiceProcess service(volume);
  ASSERT_TRUE(service.call("snapshot"));
  volume.write(volume.brain() / "inbox/proposals/p1.md", suggestion("p1", "先跑测试"));
  volume.write(volume.brain() / "inbox/proposals/p2.md", suggestion("p2", "每日构建"));

  Reply accepted = service.call("resolveMemoryProposal", json::array({"p1", "accept"}));
  ASSERT_TRUE(accepted) << accepted.error.value_or("");
  ASSERT_TRUE(service.call("resolveMemoryProposal", json::array({"p2", "reject"})));
  // A proposal is decided once; a second decision on it is refused.
  EXPECT_EQ(service.call("resolveMemoryProposal", json::array({"p1", "reject"})).error,
            "这条建议已经处理过了。");
  // An unknown id and an unknown decision are both errors.
  EXPECT_TRUE(service.call("resolveMemoryProposal", json::array({"p3", "accept"})).error);
  EXPECT_TRUE(service.call("resolveMemoryProposal", json::array({"p2", "maybe"})).error);

  // An empty filter lists every record, and only the accepted proposal has produced one.
  json records = *service.call("notebookState", json::array({json::object()})).result;
  ASSERT_EQ(records["total"], 1);
  EXPECT_EQ(records["records"][0]["id"], (*accepted.result)["recordId"]);
  EXPECT_EQ(records["records"][0]["title"], "先跑测试");
  EXPECT_EQ(records["records"][0]["status"], "confirmed");
  EXPECT_EQ(records["records"][0]["content"], "先跑测试的内容\n");

  json items = (*service.call("memoryProposals").result)["items"];
  // After the decisions, no proposal is left pending.
  for (const auto& item : items) EXPECT_NE(item["status"], "pending") << item.dump();
}

}  // namespace
}  // namespace memory_standin::testing
