// Recovery jobs as the user lives through them: a retry that finds the recovery folder changed
// since the restore, a restore paused between two files, and a restore whose service was killed
// part-way. Each ends whole after a retry, and nothing the user changed is written over. And the
// version lists of a file, which say when a recovery point they cannot read may hide versions.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "json_file.h"
#include "library_copies.h"
#include "settings_service.h"
#include "shape_check.h"

namespace memory_standin::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kInterrupted = "恢复过程被中断，已完成内容保留，可点击重试继续。";

std::string numbered(int index) {
  return "docs/n" + std::to_string(100 + index) + ".md";
}

std::string text_numbered(int index) {
  return "第 " + std::to_string(index) + " 份\n";
}

// The default library backed up once to a folder of the volume, with `count` numbered files.
struct BackedUp {
  const Volume& volume;
  fs::path disk;
  std::string connection;

  BackedUp(const Volume& volume, SettingsService& service, int count)
      : volume(volume), disk(volume.root() / "disk") {
    connection = connection_to(service, disk, "backup");
    service.ok("attachBackup", json::array({"default", connection}));
    for (int index = 0; index < count; ++index)
      volume.write(volume.brain() / numbered(index), text_numbered(index));
    service.ok("sync", json::array({"default"}));
  }

  json whole_restore() const {
    auto parent = volume.root() / "恢复";
    fs::create_directories(parent);
    return json::array({{{"profileId", connection},
                         {"libraryId", "default"},
                         {"paths", {""}},
                         {"destinationParent", parent.string()}}});
  }

  // Where the backup keeps the content of that file of the library.
  fs::path content_of(SettingsService& service, const std::string& path) const {
    json page = service.ok("listRecoveryFiles", json::array({{{"profileId", connection},
                                                              {"libraryId", "default"},
                                                              {"query", fs::path(path).filename()},
                                                              {"limit", 1}}}));
    std::string digest = page["entries"][0]["revisionId"];
    return disk / "Cairn Backups" / "default" / "objects" / digest.substr(0, 2) / digest;
  }
};

// The whole files in the folder: not the temporary of a write under way or cut off.
int files_in(const fs::path& folder) {
  int count = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    count +=
        entry.is_regular_file() && !entry.path().filename().string().starts_with(".recallory-tmp-")
            ? 1
            : 0;
  return count;
}

// Asks for the job list until the newest job has restored a file (or stopped running).
json newest_job_once_under_way(SettingsService& service) {
  for (;;) {
    json job = service.ok("recoveryJobs")["jobs"][0];
    if (job["status"] != "running" || job["completedFiles"] != 0) return job;
  }
}

TEST(MemoryStandinRecovery, ARetryWritesOnlyWhatIsMissingAndKeepsWhatTheUserChanged) {
  Volume volume;
  SettingsService service(volume);
  volume.write(volume.brain() / "docs/a/x.md", "文件夹里的\n");
  BackedUp backup(volume, service, 5);
  // The last file's content is away: the restore stops there, keeping the others.
  fs::path away = backup.content_of(service, numbered(4));
  fs::rename(away, away.string() + ".away");
  json job = service.ok("restoreBackup", backup.whole_restore());
  ASSERT_EQ(job["status"], "error");
  ASSERT_EQ(job["completedFiles"], 5);
  fs::path destination = job["destination"].get<std::string>();

  // What the user does in the recovery folder meanwhile, file by file.
  volume.write(destination / numbered(0), "我的修改\n");
  fs::remove(destination / numbered(1));
  fs::remove(destination / numbered(3));
  volume.write(destination / numbered(3) / "我的.md", "我放进文件夹的\n");
  fs::remove_all(destination / "docs/a");
  volume.write(destination / "docs/a", "我的文件\n");
  fs::rename(away.string() + ".away", away);

  job = service.ok("retryRecovery", json::array({job["jobId"]}));
  EXPECT_EQ(job["status"], "complete") << job;
  EXPECT_EQ(job["completedFiles"], 3);
  EXPECT_EQ(job["keptFiles"], 3);
  EXPECT_EQ(job["totalFiles"], 6);
  struct Expected {
    const char* fate;
    std::string path;
    std::string text;
  };
  const Expected files[] = {
      {"edited after the restore: kept", numbered(0), "我的修改\n"},
      {"deleted after the restore: written again", numbered(1), text_numbered(1)},
      {"left as restored", numbered(2), text_numbered(2)},
      {"turned into a folder: kept", numbered(3) + "/我的.md", "我放进文件夹的\n"},
      {"its folder turned into a file: kept", "docs/a", "我的文件\n"},
      {"missing from the backup before: written", numbered(4), text_numbered(4)}};
  for (const auto& [fate, path, text] : files) {
    SCOPED_TRACE(fate);
    EXPECT_EQ(text_of(destination / path), text);
  }
  json listed = service.ok("recoveryJobs")["jobs"][0];
  EXPECT_EQ(listed["status"], "complete");
  EXPECT_EQ(listed["keptFiles"], 3);
}

// Twelve files restored one every 150 ms.
struct SlowRestore {
  Volume volume;
  std::unique_ptr<SettingsService> service;
  std::unique_ptr<BackedUp> backup;
  static constexpr int kFiles = 12;

  explicit SlowRestore(int item_delay_ms = 150) {
    volume.control({{"itemDelayMs", item_delay_ms}});
    service = std::make_unique<SettingsService>(volume);
    backup = std::make_unique<BackedUp>(volume, *service, kFiles);
  }

  void expect_whole(const fs::path& destination) const {
    for (int index = 0; index < kFiles; ++index)
      EXPECT_EQ(text_of(destination / numbered(index)), text_numbered(index)) << index;
  }
};

TEST(MemoryStandinRecovery, APauseStopsARestoreBetweenTwoFilesAndARetryFinishesIt) {
  SlowRestore slow;
  auto& service = *slow.service;
  long long restoring = service.send("restoreBackup", slow.backup->whole_restore());
  json job = newest_job_once_under_way(service);
  ASSERT_EQ(job["status"], "running");
  EXPECT_EQ(job["totalFiles"], SlowRestore::kFiles);

  service.ok("cancel");
  Reply answer = service.await(restoring);
  ASSERT_TRUE(answer) << answer.error.value_or("");
  EXPECT_EQ((*answer.result)["status"], "paused");
  int done = (*answer.result)["completedFiles"];
  EXPECT_LT(done, SlowRestore::kFiles);
  fs::path destination = (*answer.result)["destination"].get<std::string>();
  EXPECT_EQ(files_in(destination), done);
  job = service.ok("recoveryJobs")["jobs"][0];
  EXPECT_EQ(job["status"], "paused");
  EXPECT_EQ(job["completedFiles"], done);

  job = service.ok("retryRecovery", json::array({job["id"]}));
  EXPECT_EQ(job["status"], "complete");
  EXPECT_EQ(job["completedFiles"], SlowRestore::kFiles);
  slow.expect_whole(destination);
}

TEST(MemoryStandinRecovery, ARestoreWhoseServiceWasKilledIsShownInterruptedAndARetryFinishesIt) {
  SlowRestore slow(300);
  slow.service->send("restoreBackup", slow.backup->whole_restore());
  // Its progress is kept as it goes, not only when it ends.
  json saved;
  do {
    saved = read_json(slow.volume.memory() / "recovery-jobs.json", json::object());
    saved = saved.contains("jobs") ? saved["jobs"][0] : json::object();
  } while (saved.value("status", "running") == "running" && saved.value("completedFiles", 0) == 0);
  ASSERT_EQ(saved["status"], "running");
  EXPECT_EQ(saved["totalFiles"], SlowRestore::kFiles);
  // Killed once more files are written than the count kept says, as a kill between two keepings
  // finds it; the write it cut off leaves its temporary.
  fs::path destination = saved["destination"].get<std::string>();
  while (files_in(destination) <= saved["completedFiles"].get<int>()) {
  }
  slow.service->kill();
  int written = files_in(destination);
  ASSERT_GT(written, saved["completedFiles"].get<int>());
  slow.volume.write(destination / ".recallory-tmp-Qrgy1L", "half a fi");

  slow.service = std::make_unique<SettingsService>(slow.volume);
  json job = slow.service->ok("recoveryJobs")["jobs"][0];
  EXPECT_EQ(job["status"], "error");
  EXPECT_EQ(job["error"], kInterrupted);
  EXPECT_EQ(job["totalFiles"], SlowRestore::kFiles);
  EXPECT_EQ(job["completedFiles"], written);
  EXPECT_FALSE(fs::exists(destination / ".recallory-tmp-Qrgy1L"));
  // A pause finds nothing running: the job stays as it is.
  slow.service->ok("cancel");
  EXPECT_EQ(slow.service->ok("recoveryJobs")["jobs"][0]["status"], "error");

  job = slow.service->ok("retryRecovery", json::array({job["id"]}));
  EXPECT_EQ(job["status"], "complete");
  EXPECT_EQ(job["completedFiles"], SlowRestore::kFiles);
  slow.expect_whole(destination);
}

// A retry that kept files the user changed since, killed part-way: its count is what it
// restored, not every file its folder holds.
TEST(MemoryStandinRecovery, AKilledRetryCountsOnlyWhatItRestored) {
  SlowRestore slow(300);
  auto& service = *slow.service;
  long long restoring = service.send("restoreBackup", slow.backup->whole_restore());
  json job;
  do {
    job = service.ok("recoveryJobs")["jobs"][0];
  } while (job["status"] == "running" && job["completedFiles"].get<int>() < 2);
  service.ok("cancel");
  Reply answer = service.await(restoring);
  ASSERT_TRUE(answer) << answer.error.value_or("");
  ASSERT_EQ((*answer.result)["status"], "paused");
  fs::path destination = (*answer.result)["destination"].get<std::string>();
  for (int index : {0, 1}) slow.volume.write(destination / numbered(index), "我的修改\n");

  service.send("retryRecovery", json::array({job["id"]}));
  // Killed once the count kept says both were kept, and more files are written than it says.
  json saved;
  do {
    saved = read_json(slow.volume.memory() / "recovery-jobs.json", json::object())["jobs"][0];
  } while (saved.value("status", "") == "paused" ||
           (saved.value("status", "") == "running" && saved.value("keptFiles", 0) < 2));
  ASSERT_EQ(saved["status"], "running");
  int counted = saved["completedFiles"].get<int>() + saved["keptFiles"].get<int>();
  while (files_in(destination) <= counted) {
  }
  service.kill();
  int written = files_in(destination);

  slow.service = std::make_unique<SettingsService>(slow.volume);
  job = slow.service->ok("recoveryJobs")["jobs"][0];
  EXPECT_EQ(job["error"], kInterrupted);
  EXPECT_EQ(job["keptFiles"], 2);
  EXPECT_EQ(job["completedFiles"], written - 2);
}

TEST(MemoryStandinRecovery, BothVersionListsOfAFileSayHowManyRecoveryPointsCannotBeRead) {
  Volume volume;
  SettingsService service(volume);
  BackedUp backup(volume, service, 1);
  volume.write(volume.brain() / numbered(0), "第二版\n");
  service.ok("sync", json::array({"default"}));
  json target = {{"profileId", backup.connection}, {"libraryId", "default"}};
  struct List {
    const char* method;
    json args;
  };
  // The library's file-history dialog and the recovery page's version list.
  const List lists[] = {{"history", json::array({"default", numbered(0)})},
                        {"recoveryHistory", json::array({target, numbered(0)})}};
  std::map<std::string, json> whole;
  for (const auto& [method, args] : lists) {
    SCOPED_TRACE(method);
    whole[method] = service.ok(method, args);
    expect_shape(fixture(method)["result"], whole[method]);
    EXPECT_EQ(whole[method]["versions"].size(), 2u);
    EXPECT_EQ(whole[method]["damagedSets"], 0);
  }

  // The newest set, the only one that holds the second version, can no longer be read.
  std::string newest = service.ok("listBackupSets", json::array({target}))["sets"][0]["id"];
  cut_in_half(backup.disk / "Cairn Backups" / "default" / "sets" / (newest + ".json"));
  for (const auto& [method, args] : lists) {
    SCOPED_TRACE(method);
    json answer = service.ok(method, args);
    expect_shape(fixture(method)["result"], answer);
    ASSERT_EQ(answer["versions"].size(), 1u);
    EXPECT_EQ(answer["versions"][0]["revisionId"], whole[method]["versions"][1]["revisionId"]);
    EXPECT_EQ(answer["damagedSets"], 1);
  }
}

}  // namespace
}  // namespace memory_standin::testing
