// Records as files of the library: saved and read back (also by a later process of the
// service), never overwritten from an older version, with their versions kept; the hand-off.

#include <gtest/gtest.h>

#include <set>

#include "json_file.h"
#include "service_process.h"

namespace memory_standin::testing {
namespace {

namespace fs = std::filesystem;

// Builds the one-element args array for `saveNote`. `update` replaces or adds top-level keys, so
// `note({{"id", x}})` keeps every default field and adds the id.
json note(json changes = json::object()) {
  json record = {{"libraryId", "default"},     {"title", "周会结论"},
                 {"content", "下周发布。"},    {"project", "default"},
                 {"kind", "decision"},         {"status", "confirmed"},
                 {"occurredAt", "2025-05-30"}, {"supersedes", json::array()}};
  record.update(changes);
  return json::array({record});
}

TEST(MemoryStandinRecords, ASavedRecordIsReadBackAndAStaleSaveIsRefused) {
  Volume volume;
  std::string id, revision;
  {
    // This process lives only inside the block. Its destructor closes the pipes and waits for it
    // to exit, so the file is read, and the second process starts, only from what is on disk.
    ServiceProcess service(volume);
    Reply saved = service.call("saveNote", note());
    ASSERT_TRUE(saved) << saved.error.value_or("");
    id = (*saved.result)["id"];
    revision = (*saved.result)["revision"];
    EXPECT_FALSE(payloads(saved.events, "change").empty());
  }
  // The record is a Markdown file of the library with its fields in the header.
  auto file = read_text(volume.brain() / "memory/records" / (id + ".md"));
  ASSERT_TRUE(file);
  // The header must open with the id field, and the body must follow the closing marker directly.
  EXPECT_TRUE(file->starts_with("---\nid: \"" + id + "\"\n")) << *file;
  EXPECT_TRUE(file->ends_with("---\n下周发布。")) << *file;

  // A new process over the same volume must find the record saved by the first one.
  ServiceProcess service(volume);
  Reply edited = service.call(
      "saveNote", note({{"id", id}, {"baseRevision", revision}, {"content", "推迟一周。"}}));
  ASSERT_TRUE(edited) << edited.error.value_or("");
  // Passes the revision that the edit just made old. It is refused, and the read below shows the
  // edit's content, so nothing was written.
  Reply stale =
      service.call("saveNote", note({{"id", id}, {"baseRevision", revision}, {"content", "覆盖"}}));
  EXPECT_EQ(stale.error, "记录已被修改，请刷新后再保存。");

  json read =
      *service.call("notebookState", json::array({{{"query", "周会"}, {"limit", 30}}})).result;
  ASSERT_EQ(read["total"], 1);
  EXPECT_EQ(read["records"][0]["content"], "推迟一周。");
  // Index 0 is the current version and index 1 the content it replaced.
  json history = *service.call("noteHistory", json::array({"default", id})).result;
  ASSERT_EQ(history["revisions"].size(), 2u);
  EXPECT_EQ(history["revisions"][0]["current"], true);
  EXPECT_EQ(history["revisions"][1]["content"], "下周发布。");
}

TEST(MemoryStandinRecords, ARecordIsCheckedBeforeItIsWritten) {
  Volume volume;
  ServiceProcess service(volume);
  std::string activity_id;
  {
    // The snapshot lays out the library before an activity record is written straight to a file.
    ASSERT_TRUE(service.call("snapshot"));
    volume.write(
        volume.brain() / "memory/records/rec-activity1.md",
        "---\nid: \"rec-activity1\"\ntitle: \"整理\"\nkind: \"activity\"\nstatus: "
        "\"recorded\"\nproject: \"\"\nupdatedAt: \"2025-06-01T00:00:00.000Z\"\n---\n做了整理。\n");
  }
  // The revision is taken from the service's answer rather than from the file. This record is the
  // only one of kind activity.
  std::string activity_revision =
      (*service.call("notebookState", json::array({{{"kind", "activity"}}}))
            .result)["records"][0]["revision"];
  struct Case {
    json changes;
    std::string_view error;
  };
  // Each row changes one field of an otherwise valid request. The title row is 201 characters, one
  // over the limit of 200. The activity rows edit the hand-written record: changing its kind,
  // keeping the kind with a confirmed status, and being named in `supersedes` of a decision.
  const Case cases[] = {
      {{{"title", "   "}}, "标题不能为空。"},
      {{{"title", std::string(201, 'x')}}, "标题最多 200 个字符。"},
      {{{"content", "\n  "}}, "内容不能为空。"},
      {{{"kind", "memo"}}, "记录类型无效：memo"},
      {{{"status", "done"}}, "记录状态无效：done"},
      {{{"occurredAt", "30/05/2025"}}, "事件日期格式无效，请使用 YYYY-MM-DD。"},
      {{{"project", "no-such-project"}}, "项目不存在：no-such-project"},
      {{{"libraryId", "nowhere"}}, "资料库不存在：nowhere"},
      {{{"id", "rec-missing"}, {"baseRevision", "x"}}, "记录不存在或已被删除：rec-missing"},
      {{{"id", "rec-activity1"}, {"baseRevision", activity_revision}},
       "活动摘要不能改成其他类型。"},
      {{{"id", "rec-activity1"}, {"baseRevision", activity_revision}, {"kind", "activity"}},
       "活动摘要只能是已记录或已归档。"},
      {{{"kind", "decision"}, {"supersedes", {"rec-activity1"}}},
       "只能替代以前的决定：rec-activity1"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.changes.dump());
    EXPECT_EQ(service.call("saveNote", note(row.changes)).error, row.error);
  }
  // Only the hand-written record exists, so no refused save wrote a file.
  EXPECT_EQ((*service.call("notebookState", json::array({json::object()})).result)["total"], 1);
}

TEST(MemoryStandinRecords, AConfirmedDecisionSupersedesTheOneItReplaces) {
  Volume volume;
  ServiceProcess service(volume);
  // Saved with the default status, confirmed.
  std::string old_id = (*service.call("saveNote", note({{"title", "用 MySQL"}})).result)["id"];
  // Naming the first decision in `supersedes` moves it from confirmed to superseded.
  ASSERT_TRUE(service.call("saveNote", note({{"title", "用 SQLite"}, {"supersedes", {old_id}}})));
  json confirmed = *service.call("notebookState", json::array({{{"status", "confirmed"}}})).result;
  ASSERT_EQ(confirmed["total"], 1);
  EXPECT_EQ(confirmed["records"][0]["title"], "用 SQLite");
  json superseded =
      *service.call("notebookState", json::array({{{"status", "superseded"}}})).result;
  ASSERT_EQ(superseded["total"], 1);
  EXPECT_EQ(superseded["records"][0]["id"], old_id);
}

// Content without a project is a group of its own, for the decisions offered to replace and
// for those a save may replace; only a request without `project` reads every project.
TEST(MemoryStandinRecords, DecisionsWithoutAProjectAreTheirOwnGroup) {
  Volume volume;
  ServiceProcess service(volume);
  std::string in_project = (*service.call("saveNote", note({{"title", "项目决定"}})).result)["id"];
  std::string global =
      (*service.call("saveNote", note({{"title", "全局决定"}, {"project", ""}})).result)["id"];
  // Adds kind decision and status confirmed to the request and returns the titles shown. A failed
  // read is reported and yields an empty set.
  auto titles = [&](json request) {
    request.update({{"kind", "decision"}, {"status", "confirmed"}});
    std::set<std::string> shown;
    Reply read = service.call("notebookState", json::array({request}));
    EXPECT_TRUE(read) << read.error.value_or("");
    json answer = read.result.value_or(json::object());
    for (const auto& record : answer["records"]) shown.insert(record["title"].get<std::string>());
    return shown;
  };
  // An empty project string selects only content without a project; leaving the key out reads
  // every project.
  EXPECT_EQ(titles({{"project", ""}}), std::set<std::string>{"全局决定"});
  EXPECT_EQ(titles({{"project", "default"}}), std::set<std::string>{"项目决定"});
  EXPECT_EQ(titles(json::object()), (std::set<std::string>{"全局决定", "项目决定"}));

  // Superseding across the two groups is refused in both directions.
  EXPECT_EQ(service.call("saveNote", note({{"project", ""}, {"supersedes", {in_project}}})).error,
            "只能替代同一项目的决定：" + in_project);
  EXPECT_EQ(service.call("saveNote", note({{"supersedes", {global}}})).error,
            "只能替代同一项目的决定：" + global);
  // Both refused saves left both decisions confirmed.
  EXPECT_EQ(titles(json::object()), (std::set<std::string>{"全局决定", "项目决定"}));
}

TEST(MemoryStandinRecords, TheHandOffHoldsTheProjectsConfirmedRecordsOnly) {
  Volume volume;
  ServiceProcess service(volume);
  ASSERT_TRUE(service.call("saveNote", note({{"title", "定稿的决定"}})));
  ASSERT_TRUE(service.call("saveNote", note({{"title", "未定的草稿"}, {"status", "draft"}})));
  // A record of another kind with no project, which must stay out of the hand-off.
  ASSERT_TRUE(service.call("saveNote",
                           note({{"title", "全局知识"}, {"project", ""}, {"kind", "knowledge"}})));
  Reply handoff = service.call("exportHandoff", json::array({"default"}));
  ASSERT_TRUE(handoff) << handoff.error.value_or("");
  // The answer names the written file, which must lie in docs/handoffs of the library.
  fs::path path = (*handoff.result)["path"].get<std::string>();
  EXPECT_EQ(path.parent_path(), volume.brain() / "docs/handoffs");
  std::string text = read_text(path).value_or("");
  EXPECT_NE(text.find("定稿的决定"), std::string::npos) << text;
  EXPECT_EQ(text.find("未定的草稿"), std::string::npos) << text;
  EXPECT_EQ(text.find("全局知识"), std::string::npos) << text;
  // An unknown project is refused with an error instead of an empty hand-off.
  EXPECT_EQ(service.call("exportHandoff", json::array({"nothing"})).error, "项目不存在：nothing");
}

}  // namespace
}  // namespace memory_standin::testing
