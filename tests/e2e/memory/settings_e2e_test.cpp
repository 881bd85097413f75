// The project-memory settings screens in the real client against the real memory stand-in: an
// import previewed and executed with its progress followed to the end, an export written and
// read back as a package, a backup to a folder with a file and one of its versions restored from
// it, a damaged newest recovery point named instead of an older one used, a restore retried
// after the user changed a restored file, a restore paused by clicking
// and one whose service was killed finished by a retry, a configuration backup restored, a test
// library synchronised two ways through the stand-in's object store and joined from a second
// folder, a test library whose shared copy vanished stopping without deleting anything, a file
// saved while a test library synchronises kept and asked about, and the other screens opened
// once each.
//
// The stand-in's folder and file choosers answer from its pickers file in its data folder; the
// control file slows each transferred item down so the progress can be watched.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "memory/memory_world.h"
#include "road/marked_processes.h"

namespace quorl::e2e {
namespace {

namespace fs = std::filesystem;

void write_text(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every regular file named `name` below `folder`.
std::vector<fs::path> files_named(const fs::path& folder, std::string_view name) {
  std::vector<fs::path> found;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error))
    if (it->is_regular_file() && it->path().filename() == name) found.push_back(it->path());
  return found;
}

// The stored object of a backup in `disk` whose bytes are `content`; empty when none is.
fs::path stored_object(const fs::path& disk, std::string_view content) {
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(disk, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error))
    if (it->is_regular_file() && it->path().parent_path().parent_path().filename() == "objects" &&
        read_text(it->path()) == content)
      return it->path();
  return {};
}

int regular_files_in(const fs::path& folder) {
  int count = 0;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error))
    count += it->is_regular_file() ? 1 : 0;
  return count;
}

class SettingsE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = memory_.open_workspace();
    ASSERT_TRUE(opened) << opened.error();
    outside_ = memory_.world().root() / "outside";
    fs::create_directories(outside_);
    disk_ = outside_ / "usb";
  }

  // The memory service's data folder inside the unlocked volume.
  fs::path data_folder() const { return memory_.library().parent_path().parent_path() / "Memory"; }

  // What the service's choosers answer next, in order, per chooser.
  void script_pickers(const json& answers) {
    write_text(data_folder() / "standin-pickers.json", answers.dump());
  }

  void slow_transfers(int item_delay_ms) {
    write_text(memory_.world().root() / "memory-scenario.json",
               json({{"itemDelayMs", item_delay_ms}}).dump());
  }

  // The settings page, afresh.
  void open_settings() {
    ASSERT_TRUE(memory_.open_memory_from_workspace());
    ASSERT_TRUE(memory_.click_text("记忆设置", ".quorl-module-nav button"));
    ASSERT_TRUE(memory_.wait_text("默认即可使用；需要时再改。"));
  }

  // A sub-page from the settings page's advanced block, unfolded unless it is already (coming
  // back from one of its sub-pages unfolds it, with the focus on the link that opened it).
  void open_advanced(std::string_view link) {
    auto open = memory_.wait_for(
        "return document.querySelector('details.set-advanced-block') !== null;", json::array());
    ASSERT_TRUE(open) << open.error();
    auto unfolded =
        memory_.script("return document.querySelector('details.set-advanced-block').open;");
    ASSERT_TRUE(unfolded) << unfolded.error();
    if (*unfolded != json(true)) ASSERT_TRUE(memory_.click_text("高级", "summary h2"));
    ASSERT_TRUE(memory_.click_text(link));
  }

  // Chooses the scripted import files and previews them, until `shown` is on the page.
  Status preview_import(int files, std::string_view shown) {
    QUORL_TRY(memory_.click_text("选择导入文件"));
    QUORL_TRY(memory_.wait_text("已选择 " + std::to_string(files) + " 个文件"));
    QUORL_TRY(memory_.click_text("预览导入"));
    return memory_.wait_text(shown);
  }

  // Chooses an option of a select as its change would.
  void choose(std::string_view select, std::string_view value) {
    auto chosen = memory_.script(
        "const [css, value] = arguments; const select = document.querySelector(css);"
        "if (!select || !Array.from(select.options).some((o) => o.value === value)) return false;"
        "select.value = value; select.dispatchEvent(new Event('change', {bubbles: true})); return "
        "true;",
        json::array({select, value}));
    ASSERT_TRUE(chosen && *chosen == json(true)) << select << " has no option " << value;
  }

  void check_box(std::string_view name) {
    auto clicked = memory_.click_text(name, "label.set-check");
    ASSERT_TRUE(clicked) << clicked.error();
  }

  // Marks the input or select of the field labelled `label` in the dialog titled `dialog`;
  // answers a selector for it.
  std::string field(std::string_view dialog, std::string_view label) {
    auto marked = memory_.wait_for(
        "const [dialog, label] = arguments;"
        "document.querySelectorAll('[data-e2e-field]').forEach((e) => "
        "e.removeAttribute('data-e2e-field'));"
        "const box = Array.from(document.querySelectorAll('[role=dialog]'))"
        "    .find((d) => d.getAttribute('aria-label') === dialog);"
        "const found = box && Array.from(box.querySelectorAll('label.set-field'))"
        "    .find((f) => f.querySelector('.set-label')?.textContent.trim() === label);"
        "const control = found && found.querySelector('input, select, textarea');"
        "if (!control) return false;"
        "control.setAttribute('data-e2e-field', '1');"
        "return true;",
        json::array({dialog, label}));
    EXPECT_TRUE(marked) << dialog << " has no field " << label << ": " << marked.error();
    return "[data-e2e-field]";
  }

  void type_into(std::string_view dialog, std::string_view label, std::string_view text) {
    auto typed = memory_.driver().type(field(dialog, label), text);
    ASSERT_TRUE(typed) << label << ": " << typed.error();
  }

  void choose_in(std::string_view dialog, std::string_view label, std::string_view value) {
    auto chosen = memory_.choose(field(dialog, label), value);
    ASSERT_TRUE(chosen) << label << ": " << chosen.error();
  }

  // From the settings page: sets up a backup of the libraries to `disk` (the pickers' next
  // answer) and backs them up once.
  Status back_up_to_folder(const fs::path& disk) {
    QUORL_TRY(memory_.click_text("设置备份"));
    QUORL_TRY(memory_.click_text("本地文件夹或移动硬盘"));
    QUORL_TRY(memory_.click_text("选择", "[role=dialog] button"));
    QUORL_TRY(memory_.wait_for(
        "return document.querySelector('[role=dialog] input[readonly]').value === arguments[0];",
        json::array({disk.string()})));
    QUORL_TRY(memory_.click_text("保存连接"));
    QUORL_TRY(memory_.wait_text("备份到"));
    QUORL_TRY(memory_.wait_for("return !document.body.innerText.includes('仅保存在本机');",
                               json::array()));
    QUORL_TRY(memory_.click_text("立即备份"));
    return memory_.wait_for(
        "return document.body.innerText.includes('已完成 1 个资料库的云端备份。');", json::array(),
        std::chrono::seconds(60));
  }

  // The settings page afresh, with the libraries backed up once to `disk_`; the folder chooser
  // answers `restore_folders` after it, in order. Every folder is made beforehand.
  void open_settings_backed_up(const std::vector<fs::path>& restore_folders = {}) {
    std::vector<fs::path> folders = {disk_};
    folders.insert(folders.end(), restore_folders.begin(), restore_folders.end());
    json answers = json::array();
    for (const auto& folder : folders) {
      fs::create_directories(folder);
      answers.push_back(folder.string());
    }
    script_pickers({{"chooseDirectory", answers}});
    ASSERT_NO_FATAL_FAILURE(open_settings());
    auto backed_up = back_up_to_folder(disk_);
    ASSERT_TRUE(backed_up) << backed_up.error() << "\n" << snapshot().dump();
  }

  // A library made through the service, and the form it was made with.
  struct MadeLibrary {
    std::string id;
    json form;
  };

  // Makes, through the service (test mode on), a test library "测试库" on `folder` that
  // synchronises through a new local test connection to `shared`; its form, which names that
  // connection, serves another folder joining it.
  Result<MadeLibrary> make_test_library(const fs::path& folder, const fs::path& shared) {
    fs::create_directories(shared);
    json saved =
        QUORL_TRY(memory_.brain("saveProfile", json::array({{{"name", "测试盘"},
                                                             {"kind", "local"},
                                                             {"scope", "test"},
                                                             {"localRoot", shared.string()}}})));
    json form = {{"name", "测试库"},
                 {"category", "custom"},
                 {"localPath", folder.string()},
                 {"profileId", saved["profiles"].back()["id"]},
                 {"syncMode", "sync"}};
    json created = QUORL_TRY(memory_.brain("createLibrary", json::array({form})));
    return MadeLibrary{created["libraries"].back()["id"], form};
  }

  // In the open restore dialog, chooses `folder` (the pickers' next answer) and starts.
  Status start_restore(const fs::path& folder) {
    QUORL_TRY(memory_.click_text("选择", "[role=dialog] button"));
    QUORL_TRY(memory_.wait_for(
        "return document.querySelector('[role=dialog] input[readonly]')?.value === arguments[0];",
        json::array({folder.string()})));
    return memory_.click_text("开始恢复", "[role=dialog] button");
  }

  // The memory service the client runs for this test's volume, killed as a crash kills it.
  void kill_memory_service() {
    for (pid_t pid : processes_marked_with(memory_.world().marker())) {
      if (command_line_of(pid).find("--quorl-memory-service") == std::string::npos) continue;
      ASSERT_EQ(::kill(pid, SIGKILL), 0);
      // Gone once no live process has its identifier (its parent may not have reaped it yet).
      ASSERT_TRUE(eventually(
          [&] {
            auto live = processes_marked_with(memory_.world().marker());
            return std::find(live.begin(), live.end(), pid) == live.end();
          },
          std::chrono::seconds(15)));
      return;
    }
    FAIL() << "no memory service runs";
  }

  // The newest recovery job as the service keeps it in its data folder.
  json kept_recovery_job() {
    json kept = json::parse(read_text(data_folder() / "recovery-jobs.json"), nullptr, false);
    return kept.is_object() && kept.contains("jobs") && !kept["jobs"].empty() ? kept["jobs"][0]
                                                                              : json::object();
  }

  // The recovery page afresh from a sub-page: back to settings and in again.
  void reopen_recovery() {
    ASSERT_TRUE(memory_.click_text("‹ 返回设置"));
    ASSERT_TRUE(memory_.click_text("找回资料"));
    ASSERT_TRUE(memory_.wait_text("恢复任务"));
  }

  // After the service ended under the pages: reconnects as the pages offer, and opens the
  // recovery page from the settings page.
  void reconnect_to_recovery() {
    ASSERT_TRUE(memory_.click_text("重新连接"));
    ASSERT_TRUE(memory_.click_text("记忆设置", ".quorl-module-nav button"));
    ASSERT_TRUE(memory_.wait_text("默认即可使用；需要时再改。"));
    ASSERT_TRUE(memory_.click_text("找回资料"));
    ASSERT_TRUE(memory_.wait_text("恢复任务"));
  }

  // Waits until the only recovery job shows `badge` and its counts hold `counts`.
  Status job_shows(std::string_view badge, std::string_view counts = "") {
    return memory_.wait_for(
        "const [badge, counts] = arguments;"
        "const rows = document.querySelectorAll('.set-job-row');"
        "return rows.length === 1 && rows[0].querySelector('.badge').textContent === badge &&"
        "    rows[0].textContent.includes(counts);",
        json::array({badge, counts}), std::chrono::seconds(60));
  }

  // Opens the library page of the library named `name` from the settings page's list.
  void open_library(std::string_view name) {
    auto marked = memory_.wait_for(
        "document.querySelectorAll('[data-e2e-target]').forEach((e) => "
        "e.removeAttribute('data-e2e-target'));"
        "const row = Array.from(document.querySelectorAll('.set-library-row'))"
        "    .find((r) => r.querySelector('.set-item-title')?.textContent.trim() === arguments[0]);"
        "const view = row && Array.from(row.querySelectorAll('button'))"
        "    .find((b) => b.textContent.trim() === '查看');"
        "if (!view) return false;"
        "view.setAttribute('data-e2e-target', '1');"
        "return true;",
        json::array({name}));
    ASSERT_TRUE(marked) << marked.error();
    ASSERT_TRUE(memory_.driver().click("[data-e2e-target]"));
    ASSERT_TRUE(memory_.wait_for(
        "return document.querySelector('.set-page h1')?.textContent.startsWith(arguments[0]);",
        json::array({name})));
  }

  json snapshot() {
    auto answer = memory_.brain("snapshot");
    EXPECT_TRUE(answer) << answer.error();
    return answer ? *answer : json();
  }

  // Whether the service comes to list a library for which `holds` is true; the libraries last
  // seen go to `seen`.
  template <class Holds>
  bool comes_to_list(Holds holds, json& seen) {
    return eventually(
        [&] {
          auto answer = memory_.brain("snapshot");
          if (!answer) return false;
          seen = (*answer)["libraries"];
          for (const auto& library : seen)
            if (holds(library)) return true;
          return false;
        },
        std::chrono::seconds(15));
  }

  MemoryWorld memory_;
  fs::path outside_;
  // The folder the libraries are backed up to, outside the volume.
  fs::path disk_;
};

TEST_F(SettingsE2E, AnImportIsPreviewedExecutedAndFollowedToItsEnd) {
  json files = json::array();
  for (int item = 1; item <= 5; ++item) {
    const auto path = outside_ / ("导入笔记-" + std::to_string(item) + ".md");
    write_text(path, "# 导入笔记 " + std::to_string(item) + "\n\n第 " + std::to_string(item) +
                         " 份导入的内容。\n");
    files.push_back(path.string());
  }
  script_pickers({{"chooseImportFiles", json::array({files})}});
  slow_transfers(400);
  open_settings();
  open_advanced("完整导入导出");

  auto previewed = preview_import(5, "共 5 项待处理。");
  ASSERT_TRUE(previewed) << previewed.error();
  ASSERT_TRUE(memory_.wait_text("导入笔记 3"));

  ASSERT_TRUE(memory_.click_text("确认导入"));
  // The job list is read while the import runs: a reading before its end shows.
  auto midway = memory_.wait_for("return /导入进度：[0-4] \\/ 5/.test(document.body.innerText);",
                                 json::array());
  ASSERT_TRUE(midway) << midway.error();
  auto finished =
      memory_.wait_for("return document.body.innerText.includes('导入完成：新增 5，跳过重复 0');",
                       json::array(), std::chrono::seconds(60));
  ASSERT_TRUE(finished) << finished.error();

  auto found = memory_.brain("catalogList", json::array({{{"query", "导入笔记"},
                                                          {"sort", "relevance"},
                                                          {"offset", 0},
                                                          {"limit", 30},
                                                          {"includeTests", false}}}));
  ASSERT_TRUE(found) << found.error();
  EXPECT_GE((*found)["total"].get<int>(), 5) << found->dump();

  // Previewed again, the same files are now all present.
  ASSERT_TRUE(memory_.click_text("预览导入"));
  auto again = memory_.wait_for(
      "const items = Array.from(document.querySelectorAll('.set-preview li'));"
      "return items.length === 5 && items.every((item) => item.textContent.endsWith('· 重复'));",
      json::array());
  EXPECT_TRUE(again) << again.error();
}

TEST_F(SettingsE2E, AnExportIsWrittenWhereChosenAndReadBackAsAPackage) {
  const std::string marker = "导出后读回的内容 7f3a";
  write_text(memory_.library() / "docs" / "导出核对.md", "# 导出核对\n\n" + marker + "\n");
  const auto exported = outside_ / "exports";
  const auto restored = outside_ / "restored";
  fs::create_directories(exported);
  fs::create_directories(restored);
  script_pickers({{"exportDirectory", json::array({exported.string()})}});
  open_settings();

  ASSERT_TRUE(memory_.click_text("导出资料包"));
  auto written = memory_.wait_for(
      "return Array.from(document.querySelectorAll('.message.notice .mono'))"
      "    .some((e) => e.textContent.startsWith(arguments[0]));",
      json::array({exported.string()}), std::chrono::seconds(60));
  ASSERT_TRUE(written) << written.error();
  std::vector<fs::path> packages;
  for (const auto& entry : fs::directory_iterator(exported)) packages.push_back(entry.path());
  ASSERT_EQ(packages.size(), 1u);
  EXPECT_GT(fs::file_size(packages.front()), 0u);

  // Read back: the package restores as a new library folder holding the same file.
  script_pickers({{"chooseImportFiles", json::array({json::array({packages.front().string()})})},
                  {"chooseDirectory", json::array({restored.string()})}});
  open_advanced("完整导入导出");
  choose("select[name=format]", "package");
  auto previewed = preview_import(1, "docs/导出核对.md");
  ASSERT_TRUE(previewed) << previewed.error();
  ASSERT_TRUE(memory_.click_text("确认导入"));
  auto imported = memory_.wait_for("return document.body.innerText.includes('导入完成：新增');",
                                   json::array(), std::chrono::seconds(60));
  ASSERT_TRUE(imported) << imported.error();
  const auto copies = files_named(restored, "导出核对.md");
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_NE(read_text(copies.front()).find(marker), std::string::npos);
  json seen;
  EXPECT_TRUE(comes_to_list(
      [&](const json& library) {
        return library["localPath"].get<std::string>().starts_with(restored.string());
      },
      seen))
      << "the package did not become a library: " << seen.dump();
}

TEST_F(SettingsE2E, ABackupToAFolderIsMadeAndAFileAndOneOfItsVersionsAreRestoredFromIt) {
  const std::string content = "# 备份核对\n\n要从备份里找回的内容 91c2\n";
  write_text(memory_.library() / "docs" / "备份核对.md", content);
  const auto restored = outside_ / "recovered";
  const auto restored_version = outside_ / "recovered-version";
  ASSERT_NO_FATAL_FAILURE(open_settings_backed_up({restored, restored_version}));

  ASSERT_TRUE(memory_.click_text("找回资料"));
  ASSERT_TRUE(memory_.wait_text("恢复整个备份"));
  ASSERT_TRUE(memory_.click_text("docs", ".set-recovery-files button"));
  check_box("备份核对.md");
  ASSERT_TRUE(memory_.click_text("恢复所选（1）"));
  auto started = start_restore(restored);
  ASSERT_TRUE(started) << started.error();
  auto recovered =
      memory_.wait_for("return document.body.innerText.includes('已校验恢复 1 个文件');",
                       json::array(), std::chrono::seconds(60));
  ASSERT_TRUE(recovered) << recovered.error();
  const auto copies = files_named(restored, "备份核对.md");
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(read_text(copies.front()), content);
  EXPECT_TRUE(memory_.wait_text("已校验完成"));

  // One version of the file: its restore dialog takes the place of the version list and stays.
  ASSERT_TRUE(memory_.click_text("版本", ".set-recovery-files button"));
  ASSERT_TRUE(memory_.click_text("恢复此版本", "[role=dialog] button"));
  auto replaced = memory_.wait_for(
      "return Array.from(document.querySelectorAll('[role=dialog]'))"
      "    .map((d) => d.getAttribute('aria-label')).join() === '恢复到本机';",
      json::array(), std::chrono::seconds(5));
  ASSERT_TRUE(replaced) << replaced.error();
  auto started_again = start_restore(restored_version);
  ASSERT_TRUE(started_again) << started_again.error();
  auto version_restored = memory_.wait_for(
      "return document.querySelectorAll('[role=dialog]').length === 0 && "
      "document.querySelectorAll('.set-job-row').length === 2;",
      json::array(), std::chrono::seconds(60));
  ASSERT_TRUE(version_restored) << version_restored.error();
  const auto version_copies = files_named(restored_version, "备份核对.md");
  ASSERT_EQ(version_copies.size(), 1u);
  EXPECT_EQ(read_text(version_copies.front()), content);
}

// The restore stops where a part of the backup is missing; the user edits a restored file and
// the part comes back: the retry writes what is missing, keeps the edit and says so.
TEST_F(SettingsE2E, ARetriedRestoreKeepsAFileTheUserChangedInTheRecoveryFolder) {
  const std::map<std::string, std::string> files = {
      {"a1.md", "# 一\n"}, {"a2.md", "# 二\n"}, {"a3.md", "# 三\n"}};
  for (const auto& [name, text] : files) write_text(memory_.library() / "找回" / name, text);
  const auto restored = outside_ / "recovered";
  ASSERT_NO_FATAL_FAILURE(open_settings_backed_up({restored}));
  const fs::path missing = stored_object(disk_, files.at("a3.md"));
  ASSERT_FALSE(missing.empty());
  fs::rename(missing, missing.string() + ".away");

  ASSERT_TRUE(memory_.click_text("找回资料"));
  ASSERT_TRUE(memory_.click_text("找回", ".set-recovery-files button"));
  for (const auto& [name, text] : files) check_box(name);
  ASSERT_TRUE(memory_.click_text("恢复所选（3）"));
  auto started = start_restore(restored);
  ASSERT_TRUE(started) << started.error();
  ASSERT_TRUE(memory_.wait_text("恢复尚未完成，已完成内容保留，请查看恢复任务"));
  ASSERT_TRUE(job_shows("未完成", "2 / 3 个文件"));

  const auto edited = files_named(restored, "a1.md");
  ASSERT_EQ(edited.size(), 1u);
  write_text(edited.front(), "# 一\n\n恢复后我改过的内容\n");
  fs::rename(missing.string() + ".away", missing);
  ASSERT_TRUE(memory_.click_text("重试", ".set-job-row button"));
  auto retried = memory_.wait_text("已校验恢复 2 个文件，1 个文件在恢复后被修改，已保留");
  ASSERT_TRUE(retried) << retried.error();
  EXPECT_TRUE(job_shows("已校验完成", "1 个文件在恢复后被修改，已保留"));
  EXPECT_EQ(read_text(edited.front()), "# 一\n\n恢复后我改过的内容\n");
  const auto written = files_named(restored, "a3.md");
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(read_text(written.front()), files.at("a3.md"));
}

// A restore under way is shown with its progress on the recovery page and paused by clicking; a
// retry of it whose service is then killed comes back unfinished, with its counts and the
// reason, and a further retry finishes it.
TEST_F(SettingsE2E, ARestorePausedByClickingOrCutOffByAKilledServiceIsFinishedByARetry) {
  constexpr int kFiles = 20;
  for (int index = 0; index < kFiles; ++index)
    write_text(memory_.library() / "批量" / ("n" + std::to_string(100 + index) + ".md"),
               "第 " + std::to_string(index) + " 份\n");
  const auto restored = outside_ / "recovered";
  ASSERT_NO_FATAL_FAILURE(open_settings_backed_up({restored}));
  slow_transfers(400);

  ASSERT_TRUE(memory_.click_text("找回资料"));
  ASSERT_TRUE(memory_.wait_text("恢复整个备份"));
  const std::string folder = ".set-recovery-files input[aria-label=\"批量\"]";
  ASSERT_TRUE(memory_.wait_for("return document.querySelector(arguments[0]) !== null;",
                               json::array({folder})));
  ASSERT_TRUE(memory_.driver().click(folder));
  ASSERT_TRUE(memory_.click_text("恢复所选（1）"));
  auto started = start_restore(restored);
  ASSERT_TRUE(started) << started.error();
  ASSERT_TRUE(memory_.driver().click("[role=dialog] button.close"));

  // The page reads its jobs afresh: the restore runs, and can be paused.
  ASSERT_NO_FATAL_FAILURE(reopen_recovery());
  ASSERT_TRUE(job_shows("恢复中", " / 20 个文件"));
  ASSERT_TRUE(memory_.click_text("暂停"));
  ASSERT_TRUE(memory_.wait_text("已请求暂停，已完成的恢复内容会保留"));
  ASSERT_TRUE(job_shows("已暂停"));
  const int paused_at = regular_files_in(restored);
  EXPECT_LT(paused_at, kFiles);

  // Retried, and the service killed once it has kept some progress.
  ASSERT_TRUE(memory_.click_text("重试", ".set-job-row button"));
  ASSERT_TRUE(eventually(
      [&] {
        json job = kept_recovery_job();
        return job.value("status", "") == "running" && job.value("completedFiles", 0) > 0;
      },
      std::chrono::seconds(30)));
  ASSERT_NO_FATAL_FAILURE(kill_memory_service());
  const int written = regular_files_in(restored);
  ASSERT_LT(written, kFiles);

  ASSERT_NO_FATAL_FAILURE(reconnect_to_recovery());
  ASSERT_TRUE(job_shows("未完成", " / 20 个文件"));
  EXPECT_TRUE(memory_.wait_text("恢复过程被中断，已完成内容保留，可点击重试继续。"));
  auto shown = memory_.script(
      "const counts = document.querySelector('.set-job-row .set-item-head .set-muted').textContent;"
      "return Number(counts.split(' / ')[0]);");
  ASSERT_TRUE(shown);
  EXPECT_GE(shown->get<int>(), 1);
  EXPECT_LE(shown->get<int>(), written);
  EXPECT_FALSE(memory_
                   .script("return Array.from(document.querySelectorAll('button'))"
                           "    .some((b) => b.textContent.trim() === '暂停');")
                   .value_or(json(true))
                   .get<bool>());

  ASSERT_TRUE(memory_.click_text("重试", ".set-job-row button"));
  auto finished =
      memory_.wait_for("return document.body.innerText.includes('已校验恢复 20 个文件');",
                       json::array(), std::chrono::seconds(60));
  ASSERT_TRUE(finished) << finished.error();
  EXPECT_TRUE(job_shows("已校验完成", "20 / 20 个文件"));
  EXPECT_EQ(regular_files_in(restored), kFiles);
}

TEST_F(SettingsE2E, ADamagedNewestRecoveryPointIsNamedAndNotReplacedByAnOlderOne) {
  write_text(memory_.library() / "docs" / "较早.md", "较早\n");
  const auto restored = outside_ / "recovered";
  ASSERT_NO_FATAL_FAILURE(open_settings_backed_up({restored}));
  write_text(memory_.library() / "docs" / "最新.md", "最新\n");
  ASSERT_TRUE(memory_.brain("sync", json::array({"default"})));

  // The newest set, the one that holds the newest file, cut short as a failing disk leaves it.
  std::string newest;
  for (const auto& entry : fs::directory_iterator(disk_ / "Cairn Backups" / "default" / "sets")) {
    std::string text = read_text(entry.path());
    if (text.find("最新.md") == std::string::npos) continue;
    newest = entry.path().stem();
    write_text(entry.path(), text.substr(0, text.size() / 2));
  }
  ASSERT_FALSE(newest.empty());

  ASSERT_TRUE(memory_.click_text("找回资料"));
  ASSERT_TRUE(memory_.wait_text(
      "最新的恢复点已损坏，无法读取，不会改用较早的恢复点。请选择较早的恢复点，或重新备份。"));
  auto listed = memory_.wait_for(
      "const option = Array.from(document.querySelectorAll('option'))"
      "    .find((o) => o.value === arguments[0]);"
      "return Boolean(option && option.disabled && "
      "option.textContent.endsWith('已损坏，无法读取'));",
      json::array({newest}));
  ASSERT_TRUE(listed) << listed.error();

  const std::string refused =
      "最新的恢复点 " + newest +
      " 已损坏，无法读取，没有改用较早的恢复点。请重新备份，或选择较早的恢复点。";
  ASSERT_TRUE(memory_.click_text("恢复整个备份"));
  auto started = start_restore(restored);
  ASSERT_TRUE(started) << started.error();
  auto named = memory_.wait_for(
      "const box = document.querySelector('[role=dialog]');"
      "return Boolean(box && box.innerText.includes(arguments[0]));",
      json::array({refused}), std::chrono::seconds(30));
  ASSERT_TRUE(named) << named.error();
  EXPECT_TRUE(fs::is_empty(restored));
  auto jobs = memory_.brain("recoveryJobs");
  ASSERT_TRUE(jobs) << jobs.error();
  EXPECT_EQ((*jobs)["jobs"], json::array());
}

TEST_F(SettingsE2E, TheFileTableShowsItsStatesAndTimesWholeInTheSmallestWindowInEnglish) {
  ASSERT_NO_FATAL_FAILURE(open_settings_backed_up());
  open_library("我的资料库");

  ASSERT_TRUE(memory_.driver().set_window_size(1080, 680));
  ASSERT_TRUE(memory_.wait_for("return window.innerWidth === 1080;", json::array()));
  ASSERT_TRUE(memory_.click_text("English", "#language button"));
  ASSERT_TRUE(memory_.wait_text("Same as last backup"));
  // Every state, size and time cell holds its text whole; only a long name may be cut.
  auto cut = memory_.script(
      "return Array.from(document.querySelectorAll('.set-table td:not(:first-child)'))"
      "    .filter((cell) => cell.scrollWidth > cell.clientWidth).map((cell) => "
      "cell.textContent);");
  ASSERT_TRUE(cut) << cut.error();
  EXPECT_EQ(*cut, json::array());
  auto wider = memory_.script(
      "const table = document.querySelector('.set-table');"
      "return table.scrollWidth > table.parentElement.clientWidth;");
  EXPECT_EQ(wider.value_or(json()), json(false));
  // The library's path wraps only after a "/", never inside a folder's name such as
  // ".quorl-volumes": the character before each line break, read off the laid-out text.
  auto breaks = memory_.script(R"(
    const path = document.querySelector('.set-subtitle');
    const walker = document.createTreeWalker(path, NodeFilter.SHOW_TEXT);
    const before = [];
    let top = null, last = '';
    for (let node; (node = walker.nextNode());) {
      for (let i = 0; i < node.length; ++i) {
        const range = document.createRange();
        range.setStart(node, i);
        range.setEnd(node, i + 1);
        const box = range.getClientRects()[0];
        if (!box) continue;
        if (top !== null && box.top > top + 2) before.push(last);
        top = box.top;
        last = node.data[i];
      }
    }
    return before;)");
  ASSERT_TRUE(breaks) << breaks.error();
  EXPECT_FALSE(breaks->empty()) << "the path fits on one line: nothing was measured";
  for (const auto& character : *breaks) EXPECT_EQ(character, "/");
}

TEST_F(SettingsE2E, ATestLibrarySynchronisesThroughTheObjectStoreAndIsJoinedElsewhere) {
  write_text(data_folder() / "settings.json", R"({"testMode":true})");
  const auto first = outside_ / "测试库";
  const auto second = outside_ / "加入的库";
  write_text(first / "计划.md", "初稿\n");
  fs::create_directories(second);
  script_pickers({{"chooseDirectory", json::array({first.string(), second.string()})}});
  open_settings();

  // A new test library on a new test connection to the object store.
  const std::string adding = "添加资料库";
  const std::string connecting = "添加存储连接";
  ASSERT_TRUE(memory_.click_text("添加文件夹"));
  ASSERT_TRUE(memory_.click_text("选择", "[role=dialog] button"));
  choose_in(adding, "用途", "sync");
  ASSERT_TRUE(memory_.click_text("添加测试连接", "[role=dialog] button"));
  type_into(connecting, "连接名称", "本机测试存储");
  type_into(connecting, "Bucket", "quorl-memory");
  type_into(connecting, "访问域名", "https://oss.standin.localhost");
  type_into(connecting, "AccessKey ID", "standin-access-key");
  type_into(connecting, "AccessKey Secret", "not-the-secret");
  ASSERT_TRUE(memory_.click_text("保存连接"));
  ASSERT_TRUE(memory_.wait_text("AccessKey Secret 不正确，请检查后重新填写。"));
  ASSERT_TRUE(memory_.driver().clear(field(connecting, "AccessKey Secret")));
  type_into(connecting, "AccessKey Secret", "standin-secret-key");
  ASSERT_TRUE(memory_.click_text("保存连接"));
  ASSERT_TRUE(memory_.wait_text("存储连接已保存"));
  auto selected = memory_.wait_for(
      "return document.querySelectorAll('[role=dialog]').length === 1 && "
      "document.querySelector(arguments[0]).value !== '';",
      json::array({field(adding, "测试连接")}));
  ASSERT_TRUE(selected) << selected.error();
  ASSERT_TRUE(memory_.click_text(adding, "[role=dialog] button"));
  ASSERT_TRUE(memory_.wait_text("资料库已添加"));
  ASSERT_TRUE(memory_.wait_for(
      "return document.querySelector('.set-page h1')?.textContent.startsWith('测试库');",
      json::array()));
  ASSERT_TRUE(memory_.click_text("立即同步"));
  ASSERT_TRUE(memory_.wait_text("本轮同步已完成。"));
  json libraries = snapshot()["libraries"];
  const std::string created = libraries.back()["id"];
  EXPECT_TRUE(fs::is_directory(data_folder() / "standin-object-store/quorl-memory/objects" /
                               "recallory-test/my-first-test" / created / "sets"));

  // Its folders as its category lays them out.
  ASSERT_TRUE(memory_.click_text("目录管理"));
  ASSERT_TRUE(memory_.wait_text("标准目录已启用"));
  ASSERT_TRUE(memory_.click_text("×", "[role=dialog] button"));

  // A second folder joins it from the bucket and receives its file.
  ASSERT_TRUE(memory_.click_text("‹ 返回设置"));
  ASSERT_TRUE(memory_.click_text("添加文件夹"));
  ASSERT_TRUE(memory_.click_text("选择", "[role=dialog] button"));
  choose_in(adding, "用途", "sync");
  choose_in(adding, "测试连接", snapshot()["profiles"][0]["id"].get<std::string>());
  ASSERT_TRUE(memory_.click_text("加入已有云端库", "[role=dialog] button"));
  choose_in(adding, "已有云端库", created);
  ASSERT_TRUE(memory_.click_text(adding, "[role=dialog] button"));
  ASSERT_TRUE(memory_.wait_for(
      "return document.querySelector('.set-page h1')?.textContent.startsWith('加入的库');",
      json::array()));
  ASSERT_TRUE(memory_.wait_text("计划.md"));
  EXPECT_EQ(read_text(second / "计划.md"), "初稿\n");

  // A change made here reaches the first folder at its next synchronisation.
  write_text(second / "计划.md", "第二个文件夹改的\n");
  ASSERT_TRUE(memory_.click_text("立即同步"));
  ASSERT_TRUE(memory_.wait_text("本轮同步已完成。"));
  ASSERT_TRUE(memory_.click_text("‹ 返回设置"));
  open_library("测试库");
  ASSERT_TRUE(memory_.click_text("立即同步"));
  EXPECT_TRUE(eventually([&] { return read_text(first / "计划.md") == "第二个文件夹改的\n"; },
                         std::chrono::seconds(15)))
      << read_text(first / "计划.md");

  // A file that only the bucket still holds is brought back with "下载".
  fs::remove(first / "计划.md");
  ASSERT_TRUE(memory_.load_memory("#settings"));
  open_library("测试库");
  ASSERT_TRUE(memory_.click_text("计划.md", ".set-table .set-name"));
  ASSERT_TRUE(memory_.wait_text("仅云端"));
  ASSERT_TRUE(memory_.click_text("下载"));
  ASSERT_TRUE(eventually([&] { return fs::exists(first / "计划.md"); }, std::chrono::seconds(15)));
  EXPECT_EQ(read_text(first / "计划.md"), "第二个文件夹改的\n");

  // Changed in both folders: the first folder's next run meets a conflict, settled by keeping
  // both contents.
  write_text(second / "计划.md", "第二个文件夹又改了\n");
  write_text(first / "计划.md", "第一个文件夹也改了\n");
  ASSERT_TRUE(memory_.click_text("‹ 返回设置"));
  open_library("加入的库");
  ASSERT_TRUE(memory_.click_text("立即同步"));
  ASSERT_TRUE(memory_.click_text("‹ 返回设置"));
  open_library("测试库");
  ASSERT_TRUE(memory_.click_text("立即同步"));
  ASSERT_TRUE(memory_.wait_text("查看冲突"));
  ASSERT_TRUE(memory_.click_text("‹ 返回设置"));
  open_advanced("冲突处理");
  ASSERT_TRUE(memory_.click_text("保留两份"));
  ASSERT_TRUE(memory_.wait_text("已保留双方内容"));
  EXPECT_EQ(read_text(first / "计划.md"), "第一个文件夹也改了\n");
  std::vector<fs::path> copies;
  for (const auto& entry : fs::directory_iterator(first))
    if (entry.path().filename().string().starts_with("计划 (冲突副本 "))
      copies.push_back(entry.path());
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(read_text(copies.front()), "第二个文件夹又改了\n");
}

TEST_F(SettingsE2E, ATestLibraryWhoseCopyVanishedStopsWithoutDeletingAndIsUploadedAgain) {
  write_text(data_folder() / "settings.json", R"({"testMode":true})");
  const auto folder = outside_ / "测试库";
  const auto shared = outside_ / "共享盘";
  write_text(folder / "计划.md", "初稿\n");
  write_text(folder / "备注.md", "备注\n");
  open_settings();
  auto created = make_test_library(folder, shared);
  ASSERT_TRUE(created) << created.error();
  const std::string id = created->id;
  ASSERT_TRUE(memory_.brain("updateLibrary", json::array({id, {{"allowDeletes", true}}})));
  ASSERT_TRUE(memory_.load_memory("#settings"));
  open_library("测试库");
  ASSERT_TRUE(memory_.click_text("立即同步"));
  ASSERT_TRUE(memory_.wait_text("本轮同步已完成。"));

  // The library's folder in the shared place is removed behind the client's back.
  const auto copy = shared / "Cairn Backups" / id;
  ASSERT_TRUE(fs::exists(copy / "library.json"));
  fs::remove_all(copy);
  ASSERT_TRUE(memory_.click_text("立即同步"));
  ASSERT_TRUE(memory_.wait_text("云端资料库已不在备份位置中，本轮同步已停止，没有删除任何文件。"));
  EXPECT_EQ(read_text(folder / "计划.md"), "初稿\n");
  EXPECT_EQ(read_text(folder / "备注.md"), "备注\n");
  EXPECT_FALSE(fs::exists(copy));

  // The way on: each file kept from this computer, which uploads the library again.
  ASSERT_TRUE(memory_.click_text("查看冲突"));
  for (int left = 2; left > 0; --left) {
    auto listed = memory_.wait_for(
        "return document.querySelectorAll('.set-conflict').length === arguments[0];",
        json::array({left}));
    ASSERT_TRUE(listed) << listed.error();
    ASSERT_TRUE(memory_.click_text("使用本地内容"));
  }
  ASSERT_TRUE(memory_.wait_text("没有需要处理的冲突。"));
  EXPECT_TRUE(fs::exists(copy / "library.json"));
  json library, now = snapshot();
  for (const auto& each : now["libraries"])
    if (each["id"] == id) library = each;
  EXPECT_EQ(library["status"], "idle") << library.dump();
  EXPECT_EQ(read_text(folder / "计划.md"), "初稿\n");
}

TEST_F(SettingsE2E, AFileSavedWhileATestLibrarySynchronisesIsKeptAndAskedAbout) {
  write_text(data_folder() / "settings.json", R"({"testMode":true})");
  const auto folder = outside_ / "测试库";
  const auto elsewhere = outside_ / "另一台电脑";
  const auto shared = outside_ / "共享盘";
  write_text(folder / "zzz.md", "初稿\n");
  write_text(folder / "计划.md", "计划\n");
  fs::create_directories(elsewhere);
  open_settings();
  auto created = make_test_library(folder, shared);
  ASSERT_TRUE(created) << created.error();
  const std::string id = created->id;
  ASSERT_TRUE(memory_.brain("sync", json::array({id})));

  // Another folder joined to the same copy stands for another computer, which changes the file.
  json form = created->form;
  form.update({{"name", "另一台电脑"}, {"localPath", elsewhere.string()}, {"cloudLibraryId", id}});
  auto joined = memory_.brain("createLibrary", json::array({form}));
  ASSERT_TRUE(joined) << joined.error();
  const std::string other = (*joined)["libraries"].back()["id"];
  write_text(elsewhere / "zzz.md", "另一台电脑改的\n");
  ASSERT_TRUE(memory_.brain("sync", json::array({other})));

  // The user saves the file here while the run that brings the other version is under way.
  write_text(memory_.world().root() / "memory-scenario.json",
             json({{"editDuringSync", {{"zzz.md", "同步时在本机保存的\n"}}}}).dump());
  ASSERT_TRUE(memory_.load_memory("#settings"));
  open_library("测试库");
  ASSERT_TRUE(memory_.click_text("立即同步"));
  ASSERT_TRUE(memory_.wait_text(
      "有 1 "
      "个文件在本轮同步进行时被修改，已保留本机的修改，其余内容已同步。请在冲突处理中选择要保留的"
      "内容。"));
  ASSERT_TRUE(memory_.wait_text("1 个文件有冲突，需要选择保留哪个版本。"));
  EXPECT_EQ(read_text(folder / "zzz.md"), "同步时在本机保存的\n");
  auto success = memory_.script("return document.body.innerText.includes('本轮同步已完成。');");
  EXPECT_EQ(success.value_or(json()), json(false));

  // Kept, the save goes up and reaches the other folder.
  ASSERT_TRUE(memory_.click_text("查看冲突"));
  ASSERT_TRUE(memory_.wait_text("zzz.md"));
  ASSERT_TRUE(memory_.click_text("使用本地内容"));
  ASSERT_TRUE(memory_.wait_text("没有需要处理的冲突。"));
  EXPECT_EQ(read_text(folder / "zzz.md"), "同步时在本机保存的\n");
  ASSERT_TRUE(memory_.brain("sync", json::array({other})));
  EXPECT_EQ(read_text(elsewhere / "zzz.md"), "同步时在本机保存的\n");
}

TEST_F(SettingsE2E, AConfigurationBackupIsRestored) {
  open_settings();
  ASSERT_TRUE(memory_.click_text("高级", "summary h2"));
  ASSERT_TRUE(memory_.click_text("立即备份配置"));
  ASSERT_TRUE(memory_.wait_text("已在本机保存并校验配置备份"));

  auto renamed = memory_.brain("updateLibrary", json::array({"default", {{"name", "改过的名字"}}}));
  ASSERT_TRUE(renamed) << renamed.error();
  ASSERT_TRUE(memory_.wait_text("改过的名字"));

  ASSERT_TRUE(memory_.click_text("恢复这份配置"));
  ASSERT_TRUE(memory_.click_text("我确认恢复这份配置，并重新核对读取范围", "[role=dialog] label"));
  ASSERT_TRUE(memory_.click_text("确认恢复配置"));
  ASSERT_TRUE(memory_.wait_text("配置已恢复；请重新确认 AI 读取范围和自动计划"));
  json seen;
  EXPECT_TRUE(comes_to_list(
      [](const json& library) {
        return library["id"] == "default" && library["name"] == "我的资料库";
      },
      seen))
      << seen.dump();
}

TEST_F(SettingsE2E, TheOtherScreensOpenWithTheirData) {
  const auto folder = outside_ / "第二个资料库";
  fs::create_directories(folder);
  write_text(folder / "笔记.md", "# 笔记\n");
  script_pickers({{"chooseDirectory", json::array({folder.string()})}});
  open_settings();

  // Adding a library opens its page once the service confirms it.
  ASSERT_TRUE(memory_.click_text("添加文件夹"));
  ASSERT_TRUE(memory_.click_text("选择", "[role=dialog] button"));
  auto named = memory_.wait_for(
      "return document.querySelector('[role=dialog] input').value === '第二个资料库';",
      json::array());
  ASSERT_TRUE(named) << named.error();
  ASSERT_TRUE(memory_.click_text("添加资料库", "[role=dialog] button"));
  ASSERT_TRUE(memory_.wait_text("资料库已添加"));
  ASSERT_TRUE(memory_.wait_for(
      "return document.querySelector('.set-page h1').textContent.startsWith('第二个资料库');",
      json::array()));
  ASSERT_TRUE(memory_.wait_text("笔记.md"));
  EXPECT_EQ(memory_.script("return sessionStorage.getItem('recallory:pending-create:v1');")
                .value_or(json("?")),
            json());

  ASSERT_TRUE(memory_.click_text("设置", ".set-library-actions button"));
  ASSERT_TRUE(
      memory_.wait_for("return document.querySelector('[role=dialog]')?.getAttribute('aria-label') "
                       "=== '资料库设置';",
                       json::array()));
  ASSERT_TRUE(memory_.click_text("取消", "[role=dialog] button"));

  ASSERT_TRUE(memory_.click_text("‹ 返回设置"));
  open_advanced("运行记录");
  ASSERT_TRUE(memory_.wait_text("已添加资料库：第二个资料库"));

  ASSERT_TRUE(memory_.click_text("‹ 返回设置"));
  open_advanced("备份详情");
  ASSERT_TRUE(memory_.wait_text("尚未设置云端备份"));
  ASSERT_TRUE(memory_.wait_text("第二个资料库"));

  ASSERT_TRUE(memory_.click_text("‹ 返回设置"));
  open_advanced("冲突处理");
  ASSERT_TRUE(memory_.wait_text("没有需要处理的冲突。"));

  ASSERT_TRUE(memory_.click_text("‹ 返回设置"));
  ASSERT_TRUE(memory_.click_text("使用指南"));
  auto pictures = memory_.wait_for(
      "const shown = Array.from(document.querySelectorAll('.set-pictures img'));"
      "return shown.length > 0 && shown.every((img) => img.complete && img.naturalWidth > 0);",
      json::array());
  EXPECT_TRUE(pictures) << pictures.error();
}

}  // namespace
}  // namespace quorl::e2e
