// Imports, exports and their jobs, through the real stand-in: what lands in the library, what
// a package holds and gives back, and the progress the pages poll while a job runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "settings_service.h"

namespace memory_standin::testing {
namespace {

namespace fs = std::filesystem;

json titles_and_actions(const json& preview) {
  json shown = json::array();
  for (const auto& item : preview["items"]) shown.push_back({item["title"], item["action"]});
  return shown;
}

json import_preview(SettingsService& service, const std::vector<fs::path>& files) {
  json paths = json::array();
  for (const auto& file : files) paths.push_back(file.string());
  return service.ok(
      "previewImport",
      json::array(
          {{{"libraryId", "default"}, {"project", ""}, {"format", "auto"}, {"files", paths}}}));
}

TEST(MemoryStandinTransfer, ImportPreviewedAndExecutedLandsInTheLibrary) {
  Volume volume;
  SettingsService service(volume);
  auto minutes = volume.write(volume.root() / "in/minutes.md", "# 会议纪要\n下周发布。\n");
  auto plan = volume.write(volume.root() / "in/plan.md", "---\ntitle: 发布计划\n---\n先测后发。\n");
  auto secret = volume.write(volume.root() / "in/secret.md", "---\nprivate: true\n---\n密码\n");

  json preview = import_preview(service, {minutes, plan, secret});
  // The first title comes from the Markdown heading and the second from the front-matter `title`.
  // The file marked `private: true` gets no item at all and is only counted in `skippedPrivate`.
  EXPECT_EQ(titles_and_actions(preview), json::parse(R"([["会议纪要","add"],["发布计划","add"]])"));
  EXPECT_EQ(preview["skippedPrivate"], 1);
  // `package` is false because these are loose Markdown files, not an export package.
  EXPECT_EQ(preview["package"], false);
  // Executing needs only the preview's id. `libraryPath` stays empty because the files go into the
  // existing library rather than a new one.
  json result = service.ok("executeImport", json::array({preview["id"]}));
  EXPECT_EQ(
      result,
      json::parse(R"({"added":2,"updated":0,"duplicates":0,"skippedPrivate":1,"libraryPath":""})"));
  // The imported file lands in `inbox/` under its source file name, byte for byte.
  EXPECT_EQ(text_of(volume.brain() / "inbox/minutes.md"), "# 会议纪要\n下周发布。\n");
  // The private source is never written into the library.
  EXPECT_FALSE(fs::exists(volume.brain() / "inbox/secret.md"));
  // Searching for a phrase from the body shows the new file is indexed: with relevance sorting it
  // comes first.
  json found = service.ok(
      "catalogList",
      json::array({{{"query", "下周发布"}, {"sort", "relevance"}, {"offset", 0}, {"limit", 30}}}));
  ASSERT_FALSE(found["items"].empty());
  EXPECT_EQ(found["items"][0]["path"], "inbox/minutes.md");

  // Again: nothing new. A changed source replaces its earlier import; a changed source whose
  // library copy was edited meanwhile is written beside it, so the edit is kept.
  EXPECT_EQ(titles_and_actions(import_preview(service, {minutes, plan})),
            json::parse(R"([["会议纪要","duplicate"],["发布计划","duplicate"]])"));
  // Both sources change, and the library copy of `plan.md` is also edited. That is why only the
  // plan is reported as a conflict while the minutes are a plain update.
  volume.write(minutes, "# 会议纪要\n改到下下周。\n");
  volume.write(plan, "---\ntitle: 发布计划\n---\n先测，再灰度。\n");
  volume.write(volume.brain() / "inbox/plan.md", "我在库里改过。\n");
  preview = import_preview(service, {minutes, plan});
  EXPECT_EQ(titles_and_actions(preview),
            json::parse(R"([["会议纪要","update"],["发布计划","conflict"]])"));
  // Here `added` is 1 and `updated` is 1. The update overwrites `minutes.md`, while the conflict
  // writes a new file beside the edited copy, and that new file counts as an addition.
  result = service.ok("executeImport", json::array({preview["id"]}));
  EXPECT_EQ(result["added"], 1);
  EXPECT_EQ(result["updated"], 1);
  EXPECT_EQ(text_of(volume.brain() / "inbox/minutes.md"), "# 会议纪要\n改到下下周。\n");
  EXPECT_EQ(text_of(volume.brain() / "inbox/plan.md"), "我在库里改过。\n");
  // The conflicting source is written under the next free name, `plan (2).md`, so the library edit
  // survives untouched in `plan.md`.
  EXPECT_EQ(text_of(volume.brain() / "inbox/plan (2).md"),
            "---\ntitle: 发布计划\n---\n先测，再灰度。\n");
  // A preview is carried out once.
  EXPECT_EQ(service.call("executeImport", json::array({preview["id"]})).error,
            "这个导入预览已经执行过或已过期，请重新预览。");
}

// Pasted text is marked private in three ways: front-matter `private: true`, an HTML comment `<!--
// private -->`, or the `#私密` tag. `private: false` does not mark it.
TEST(MemoryStandinTransfer, PastedTextMarkedPrivateIsNotImported) {
  Volume volume;
  SettingsService service(volume);
  struct Case {
    std::string text;
    int items;
  };
  const Case cases[] = {{"---\nprivate: true\n---\n银行卡号\n", 0},
                        {"会议要点 <!-- private -->\n", 0},
                        {"只给自己看 #私密\n", 0},
                        {"---\nprivate: false\n---\n公开的要点\n", 1},
                        {"普通的要点\n", 1}};
  for (const auto& [text, items] : cases) {
    // Labels any failure with the case's text, so the failing case can be identified inside the
    // loop.
    SCOPED_TRACE(text);
    // Pasted text goes in `text` with an explicit `title` instead of `files`, and the format is
    // fixed to `markdown` rather than `auto`.
    json preview = service.ok("previewImport", json::array({{{"libraryId", "default"},
                                                             {"project", ""},
                                                             {"format", "markdown"},
                                                             {"text", text},
                                                             {"title", "粘贴的内容"}}}));
    EXPECT_EQ(preview["items"].size(), static_cast<std::size_t>(items));
    // The expectation `1 - items` ties the two counts together: each case yields either one item
    // or one skipped private entry, never both.
    EXPECT_EQ(preview["skippedPrivate"], 1 - items);
  }
}

TEST(MemoryStandinTransfer, ExportWrittenWhereChosenAndReadBackAsANewLibrary) {
  Volume volume;
  auto out = volume.root() / "out";
  fs::create_directories(out);
  // The scripted picker answers `out` when the export folder is chosen, so the package lands there
  // without a dialog.
  script_pickers(volume, {{"exportDirectory", {out.string()}}});
  SettingsService service(volume);
  service.ok("snapshot");
  // Five files are written: two ordinary notes, one private note, one media file and one under
  // `.git`. Their fates are checked through the `excluded` counts and again after restoring.
  volume.write(volume.brain() / "knowledge/sqlite.md", "# SQLite\n本地索引。\n");
  volume.write(volume.brain() / "docs/计划.md", "第一步\n");
  volume.write(volume.brain() / "docs/private.md", "---\nprivate: true\n---\n不外传\n");
  volume.write(volume.brain() / "attachments/photo.jpg", "\xff\xd8\xff");
  volume.write(volume.brain() / ".git/config", "[core]\n");

  json exported = service.ok("exportBrain",
                             json::array({{{"libraryIds", {"default"}}, {"includeMedia", false}}}));
  fs::path package = exported["path"].get<std::string>();
  EXPECT_EQ(package.parent_path(), out);
  // The reported `bytes` must equal the package's size on disk.
  EXPECT_EQ(exported["bytes"], fs::file_size(package));
  EXPECT_EQ(exported["excluded"]["private"], 1);
  EXPECT_EQ(exported["excluded"]["media"], 1);
  // The `.git/config` file is counted as protected. `EXPECT_GE` leaves room for other files the
  // service also treats as protected.
  EXPECT_GE(exported["excluded"]["protected"], 1);

  // The same `previewImport` recognises the export file as a package, with one item per file the
  // export reported.
  json preview = import_preview(service, {package});
  EXPECT_EQ(preview["package"], true);
  EXPECT_EQ(preview["items"].size(), exported["files"].get<std::size_t>());
  auto destination = volume.root() / "restored";
  fs::create_directories(destination);
  // The second argument to `executeImport` is a destination folder. A package import creates a new
  // library directly inside it and answers that library's path.
  json restored = service.ok("executeImport", json::array({preview["id"], destination.string()}));
  fs::path library = restored["libraryPath"].get<std::string>();
  EXPECT_EQ(library.parent_path(), destination);
  EXPECT_EQ(text_of(library / "knowledge/sqlite.md"), "# SQLite\n本地索引。\n");
  EXPECT_EQ(text_of(library / "docs/计划.md"), "第一步\n");
  // None of the three excluded files reappear in the restored library.
  for (const char* left_out : {"docs/private.md", "attachments/photo.jpg", ".git/config"})
    EXPECT_FALSE(fs::exists(library / left_out)) << left_out;
  bool listed = false;
  // The new library is registered: its `localPath` appears among the snapshot's libraries.
  json snapshot = service.ok("snapshot");
  for (const auto& entry : snapshot["libraries"])
    if (entry["localPath"] == library.string()) listed = true;
  EXPECT_TRUE(listed);

  // Imported from the settings page, without a chosen folder: a new library in the workspace.
  preview = import_preview(service, {package});
  // A package can be imported again after a fresh preview. With no destination, the new library is
  // created under the volume's `Projects` folder.
  restored = service.ok("executeImport", json::array({preview["id"]}));
  library = restored["libraryPath"].get<std::string>();
  EXPECT_EQ(library.parent_path(), volume.root() / "Projects");
  EXPECT_EQ(text_of(library / "docs/计划.md"), "第一步\n");
}

TEST(MemoryStandinTransfer, ExportWithoutAChosenFolderWritesNothing) {
  Volume volume;
  // A `nullptr` answer from the picker stands for the chooser being dismissed without a folder.
  script_pickers(volume, {{"exportDirectory", {nullptr}}});
  SettingsService service(volume);
  Reply reply = service.call("exportBrain",
                             json::array({{{"libraryIds", {"default"}}, {"includeMedia", true}}}));
  EXPECT_EQ(reply.error, "没有选择保存位置，未导出。");
  // No job is listed, so the refusal happens before any job is created.
  EXPECT_TRUE(service.ok("brainJobs")["jobs"].empty());
}

// /proc takes no new file even from root, so it stands for any folder that cannot be written.
TEST(MemoryStandinTransfer, ExportIntoAFolderThatCannotBeWrittenSaysSoByName) {
  Volume volume;
  script_pickers(volume, {{"exportDirectory", {"/proc"}}});
  SettingsService service(volume);
  volume.write(volume.brain() / "docs/计划.md", "第一步\n");
  Reply reply = service.call("exportBrain",
                             json::array({{{"libraryIds", {"default"}}, {"includeMedia", false}}}));
  // The error names the folder by its last path component, "proc", not by its full path.
  EXPECT_EQ(reply.error, "无法写入所选文件夹“proc”，请选择其他保存位置。");
  EXPECT_TRUE(service.ok("brainJobs")["jobs"].empty());
}

// The folder is still writable when the export starts and gone when the package is written.
TEST(MemoryStandinTransfer, ExportWhoseFolderGoesAwayMeanwhileSaysSoByName) {
  Volume volume;
  auto out = volume.root() / "导出";
  fs::create_directories(out);
  // With `itemDelayMs` at 150 each item is slowed, so four files keep the export running for
  // roughly 600 ms. That leaves time to act on the folder mid-job.
  volume.control({{"itemDelayMs", 150}});
  script_pickers(volume, {{"exportDirectory", {out.string()}}});
  SettingsService service(volume);
  for (int i = 0; i < 4; ++i)
    volume.write(volume.brain() / "docs" / ("n" + std::to_string(i) + ".md"), "第一步\n");
  // `send` starts the call without waiting and answers a request number that `await` later uses to
  // collect the reply.
  long long exported = service.send(
      "exportBrain", json::array({{{"libraryIds", {"default"}}, {"includeMedia", false}}}));
  json job = service.ok("brainJobs")["jobs"][0];
  ASSERT_EQ(job["status"], "running");
  // The job must be mid-way, with `done` below `total`, before the folder is swapped. Otherwise
  // the test would not exercise a failure that comes late.
  ASSERT_LT(job["done"], job["total"]);
  fs::remove_all(out);
  // A plain file now sits where the folder was, so the package cannot be written there even if
  // missing directories were created.
  volume.write(out, "a file where the folder was");
  Reply reply = service.await(exported);
  EXPECT_EQ(reply.error, "无法写入所选文件夹“导出”，请选择其他保存位置。");
}

// Six files imported one every 150 ms: the job list and the snapshot show the job running and
// counting up while the import's own request waits for its answer.
struct SlowImport {
  // `volume` is declared before `service`, so it is built first and destroyed last. `service` is
  // held by pointer so it can be made only after the delay is set on the volume.
  Volume volume;
  std::unique_ptr<SettingsService> service;
  json preview;
  SlowImport() {
    volume.control({{"itemDelayMs", 150}});
    service = std::make_unique<SettingsService>(volume);
    std::vector<fs::path> files;
    for (int i = 0; i < 6; ++i)
      files.push_back(volume.write(volume.root() / "in" / ("n" + std::to_string(i) + ".md"),
                                   "# 笔记 " + std::to_string(i) + "\n"));
    // The preview is taken once at construction; each test only executes it.
    preview = import_preview(*service, files);
  }
};

TEST(MemoryStandinTransfer, JobProgressIsFollowedToItsEnd) {
  SlowImport slow;
  auto& service = *slow.service;
  // The import runs in the background. The loop below polls `brainJobs`, and the snapshot, until
  // the job's status stops being "running".
  long long import = service.send("executeImport", json::array({slow.preview["id"]}));
  std::vector<json> seen;
  bool running_in_snapshot = false;
  // Every poll is recorded, and the loop ends at the first status other than "running", so the
  // last entry of `seen` is the final state.
  for (;;) {
    json job = service.ok("brainJobs")["jobs"][0];
    seen.push_back(job);
    if (job["status"] != "running") break;
    json snapshot = service.ok("snapshot");
    // While the import runs, the snapshot must report `running` along with a progress total of 6,
    // one per file.
    if (snapshot["running"] == true && snapshot["progress"]["total"] == 6)
      running_in_snapshot = true;
  }
  EXPECT_EQ(seen.front()["status"], "running");
  EXPECT_TRUE(running_in_snapshot);
  // `done` never goes down between successive polls.
  for (std::size_t i = 1; i < seen.size(); ++i)
    EXPECT_GE(seen[i]["done"].get<int>(), seen[i - 1]["done"].get<int>());
  EXPECT_EQ(seen.back()["status"], "complete");
  EXPECT_EQ(seen.back()["done"], 6);
  EXPECT_EQ(seen.back()["total"], 6);
  EXPECT_EQ(seen.back()["kind"], "import");
  // The import's own reply arrives only after the job has completed, and it reports all six files
  // as added.
  Reply answer = service.await(import);
  ASSERT_TRUE(answer) << answer.error.value_or("");
  EXPECT_EQ((*answer.result)["added"], 6);
  // Once the job is over, the snapshot no longer reports anything running.
  EXPECT_EQ(service.ok("snapshot")["running"], false);
}

TEST(MemoryStandinTransfer, CancelStopsTheJobAndKeepsWhatWasDone) {
  SlowImport slow;
  auto& service = *slow.service;
  long long import = service.send("executeImport", json::array({slow.preview["id"]}));
  // This spins until at least one file is done, so the cancel lands mid-job. Six files at 150 ms
  // each leave time before the end.
  while (service.ok("brainJobs")["jobs"][0]["done"] == 0) {
  }
  // `cancel` takes no arguments and stops the job that is running.
  service.ok("cancel");
  Reply answer = service.await(import);
  ASSERT_TRUE(answer.error);
  // A cancelled import is answered as an error whose text begins with the count of files completed
  // so far.
  EXPECT_TRUE(answer.error->starts_with("已暂停导入：已完成 ")) << *answer.error;
  json job = service.ok("brainJobs")["jobs"][0];
  EXPECT_EQ(job["status"], "cancelled");
  int done = job["done"];
  EXPECT_LT(done, 6);
  int kept = 0;
  for (int i = 0; i < 6; ++i)
    kept += fs::exists(slow.volume.brain() / "inbox" / ("n" + std::to_string(i) + ".md"));
  // Work done before the cancel is kept: the number of `n*.md` files present in `inbox/` equals
  // the job's `done` count.
  EXPECT_EQ(kept, done);
}

TEST(MemoryStandinTransfer, LocalConversationsImportedAsDraftRecords) {
  Volume volume;
  // The first log format keeps one JSON event per line with the session id on each event. The
  // title is taken from the first user message.
  volume.write(
      volume.root() / "Clients/Claude/projects/-home-user-site/5e1c7a90.jsonl",
      R"({"type":"user","sessionId":"5e1c7a90","timestamp":"2026-11-30T10:00:00Z","message":{"role":"user","content":"把首页改成响应式布局"}})"
      "\n"
      R"({"type":"assistant","sessionId":"5e1c7a90","message":{"role":"assistant","content":[{"type":"text","text":"先看看 CSS。"},{"type":"tool_use","name":"Read"}]}})"
      "\n");
  // In the second format, the first user message holds only an `environment_context` block, which
  // is passed over. The title is then the first line of the next user message.
  volume.write(
      volume.root() / "Clients/Codex/sessions/2026/11/29/rollout-1.jsonl",
      R"({"type":"session_meta","payload":{"id":"abc","timestamp":"2026-11-29T09:00:00Z"}})"
      "\n"
      R"({"type":"response_item","payload":{"type":"message","role":"user","content":[{"type":"input_text","text":"<environment_context>cwd</environment_context>"}]}})"
      "\n"
      R"({"type":"response_item","payload":{"type":"message","role":"user","content":[{"type":"input_text","text":"修复登录按钮\n细节见下"}]}})"
      "\n");
  SettingsService service(volume);
  json listed = service.ok("localConversations");
  json shown = json::array();
  // Ids take the form `<client>:<name>`. The first format uses the `sessionId`, and the second
  // uses the file's stem, `rollout-1`, not the payload's `id`.
  for (const auto& item : listed["items"])
    shown.push_back({item["id"], item["title"], item["imported"]});
  // Sorting orders the rows by id, so the comparison does not depend on the order the listing
  // answers.
  std::sort(shown.begin(), shown.end());  // newest first: both were written just now
  EXPECT_EQ(
      shown,
      json::parse(
          R"([["claude:5e1c7a90","把首页改成响应式布局",false],["codex:rollout-1","修复登录按钮",false]])"))
      << listed.dump();

  // The third id matches no log. It is reported in `failed` without stopping the other two from
  // being added.
  json ids = {"claude:5e1c7a90", "codex:rollout-1", "claude:gone"};
  json result =
      service.ok("importLocalConversations",
                 json::array({{{"ids", ids}, {"libraryId", "default"}, {"project", ""}}}));
  EXPECT_EQ(result["added"], 2);
  EXPECT_EQ(result["failed"].size(), 1u);
  json records = service.ok(
      "notebookState",
      json::array(
          {{{"libraryId", "default"}, {"kind", "conversation"}, {"limit", 10}}}))["records"];
  ASSERT_EQ(records.size(), 2u);
  // Imported conversations become records of kind `conversation` with status `draft`.
  for (const auto& record : records) EXPECT_EQ(record["status"], "draft");
  listed = service.ok("localConversations");
  // After the import, every listed conversation is marked `imported`.
  for (const auto& item : listed["items"]) EXPECT_EQ(item["imported"], true);
  result = service.ok(
      "importLocalConversations",
      json::array({{{"ids", {"claude:5e1c7a90"}}, {"libraryId", "default"}, {"project", ""}}}));
  // Importing an already imported conversation counts it as a duplicate and adds nothing.
  EXPECT_EQ(result["duplicates"], 1);
  EXPECT_EQ(result["added"], 0);
}

}  // namespace
}  // namespace memory_standin::testing
