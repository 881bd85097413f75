// Backups to a local folder, their history and recovery, two-way synchronisation with its
// conflicts, and the refusal of every provider this computer cannot reach.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>

#include "clock_text.h"
#include "library_copies.h"
#include "shape_check.h"
#include "two_computers.h"

namespace memory_standin::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The single refusal text expected from every call that would use a provider of kind webdav. The
// test below compares against it verbatim, so any change to the service's wording must be made
// here too.
constexpr const char* kUnserved =
    "本机无法连接这种存储服务（webdav），此连接不能使用：请改用本机对象存储、本地文件夹或移动硬盘"
    "。";

// Backs the default library up to a folder of the volume; answers the connection's id.
std::string back_up_to(SettingsService& service, const fs::path& disk) {
  // The connection is made on the given folder first, and its id is then attached to the "default"
  // library. The later syncs in these tests upload into `disk`, and the histories and sets are
  // read back from there.
  std::string connection = connection_to(service, disk, "backup");
  // Attaching takes the library id first and the connection id second, as the other calls here do.
  service.ok("attachBackup", json::array({"default", connection}));
  return connection;
}

// Content is stored under a two-character fan-out folder taken from the digest's start. For a
// digest "3f9c…" in library "default", the path is disk/Cairn Backups/default/objects/3f/3f9c….
// The tests overwrite this file to damage a stored version, and delete it to make a version
// vanish.
fs::path stored_content(const fs::path& disk, const std::string& library,
                        const std::string& digest) {
  return disk / "Cairn Backups" / library / "objects" / digest.substr(0, 2) / digest;
}

TEST(MemoryStandinBackup, AProviderThisMachineCannotReachIsRefused) {
  Volume volume;
  // The webdav profile is written into profiles.json before the service starts. The refusals below
  // are therefore for a profile that already exists, not for an unknown id.
  volume.write(volume.memory() / "profiles.json",
               R"({"profiles":[{"id":"oss-1","name":"网盘","kind":"webdav","scope":"backup"}]})");
  // The folder exists, so a refusal of createLibrary cannot come from a missing local path.
  fs::create_directories(volume.root() / "notes");
  SettingsService service(volume);
  struct Case {
    std::string method;
    json args;
  };
  // Saving a profile, attaching a backup, creating a library, listing cloud libraries and listing
  // backup sets are the paths into this provider. Each one must be refused with the same text.
  const Case cases[] = {
      {"saveProfile", json::array({{{"name", "云端"},
                                    {"kind", "webdav"},
                                    {"scope", "backup"},
                                    {"region", "oss-cn-shenzhen"},
                                    {"bucket", "b"},
                                    {"accessKeyId", "id"},
                                    {"accessKeySecret", "secret"}}})},
      {"attachBackup", json::array({"default", "oss-1"})},
      {"createLibrary", json::array({{{"name", "笔记"},
                                      {"localPath", (volume.root() / "notes").string()},
                                      {"profileId", "oss-1"},
                                      {"syncMode", "backup"}}})},
      {"listCloudLibraries", json::array({"oss-1"})},
      {"listBackupSets", json::array({{{"profileId", "oss-1"}, {"libraryId", "default"}}})},
  };
  // SCOPED_TRACE names the method in any failure, so a single wrong case among the five can be
  // told apart.
  for (const auto& [method, args] : cases) {
    SCOPED_TRACE(method);
    EXPECT_EQ(service.call(method, args).error, kUnserved);
  }
  // After the refusals, the profile list still holds only the one written to disk, and the default
  // library is still local. A refused call must leave no half-made state behind.
  json snapshot = service.ok("snapshot");
  EXPECT_EQ(snapshot["profiles"].size(), 1u);
  EXPECT_EQ(library_named(snapshot, "default")["syncMode"], "local");
}

TEST(MemoryStandinBackup, EveryBackedUpVersionStaysAndRestoresAsACopy) {
  Volume volume;
  SettingsService service(volume);
  auto disk = volume.root() / "disk";
  // From here on, every sync of "default" backs up into the volume's own disk folder.
  back_up_to(service, disk);
  volume.write(volume.brain() / "docs/plan.md", "第一版\n");
  // The first run uploads exactly the one new file and reports its backup task as complete.
  json library = library_named(service.ok("sync", json::array({"default"})), "default");
  EXPECT_EQ(library["backupTask"]["status"], "complete");
  EXPECT_EQ(library["counts"]["uploaded"], 1);
  volume.write(volume.brain() / "docs/plan.md", "第二版\n");
  // A second version is taken by backupCloudLibraries, which answers the library with an idle
  // status and no error. This is a different answer shape from sync's backupTask.
  library =
      library_named(service.ok("backupCloudLibraries", json::array({{"default"}})), "default");
  EXPECT_EQ(library["status"], "idle");
  EXPECT_TRUE(library["lastError"].is_null());

  // Versions are listed newest first. Index 0 is the current one ("第二版"), and index 1 is the first
  // upload.
  json versions = service.ok("history", json::array({"default", "docs/plan.md"}))["versions"];
  ASSERT_EQ(versions.size(), 2u);
  EXPECT_EQ(versions[0]["current"], true);
  EXPECT_EQ(versions[1]["current"], false);
  // Restoring an older revision writes a new copy beside the original, in the same folder. The
  // live file keeps its current text.
  fs::path copy =
      service
          .ok("restore",
              json::array({"default", "docs/plan.md", versions[1]["revisionId"]}))["path"]
          .get<std::string>();
  EXPECT_EQ(text_of(copy), "第一版\n");
  EXPECT_EQ(copy.parent_path(), volume.brain() / "docs");
  EXPECT_EQ(text_of(volume.brain() / "docs/plan.md"), "第二版\n");

  // Only plan.md has been backed up, so any other entry listed under docs must show as
  // pending-backup. The entry is streamed on failure to name it.
  json listed = service.ok("listFiles", json::array({"default", "docs"}));
  for (const auto& entry : listed["entries"])
    EXPECT_EQ(entry["location"], entry["path"] == "docs/plan.md" ? "backed-up" : "pending-backup")
        << entry;

  // Before any damage, verification of the whole library passes.
  json verified = service.ok("verify", json::array({"default"}));
  EXPECT_EQ(verified["ok"], true);
  // The revisionId doubles as the content digest, so it locates the stored object. Overwriting the
  // current version's object makes verification of docs fail for plan.md alone.
  volume.write(stored_content(disk, "default", versions[0]["revisionId"]), "坏了");
  verified = service.ok("verify", json::array({"default", "docs"}));
  EXPECT_EQ(verified["ok"], false);
  ASSERT_EQ(verified["failed"].size(), 1u);
  EXPECT_EQ(verified["failed"][0]["path"], "docs/plan.md");
}

TEST(MemoryStandinBackup, RecoveryRestoresIntoANewFolderAndFinishesAfterARepair) {
  Volume volume;
  SettingsService service(volume);
  auto disk = volume.root() / "disk";
  // The connection id is kept because recovery calls address the copy by profileId and libraryId
  // rather than by library.
  std::string connection = back_up_to(service, disk);
  volume.write(volume.brain() / "docs/a.md", "甲\n");
  volume.write(volume.brain() / "docs/b.md", "乙\n");
  volume.write(volume.brain() / "knowledge/c.md", "丙\n");
  service.ok("sync", json::array({"default"}));
  json target = {{"profileId", connection}, {"libraryId", "default"}};
  // The backup location lists the default library by its id, which confirms that the copy exists
  // before recovery begins.
  EXPECT_EQ(service.ok("listCloudLibraries", json::array({connection}))["libraries"][0]["id"],
            "default");

  json files = target;
  // With limit 1, the two files under docs come one per page. The first page reports total 2 and a
  // nextOffset, and the second page ends with a null nextOffset. The file under knowledge lies
  // outside the prefix and is not counted.
  files.update({{"prefix", "docs"}, {"query", ""}, {"limit", 1}});
  json page = service.ok("listRecoveryFiles", json::array({files}));
  EXPECT_EQ(page["total"], 2);
  EXPECT_EQ(page["entries"][0]["path"], "docs/a.md");
  files["offset"] = page["nextOffset"];
  page = service.ok("listRecoveryFiles", json::array({files}));
  EXPECT_EQ(page["entries"][0]["path"], "docs/b.md");
  EXPECT_TRUE(page["nextOffset"].is_null());

  // The content of b.md is damaged: the restore stops there and keeps what it restored.
  std::string damaged = page["entries"][0]["revisionId"];
  // Damaging b.md's stored content makes the restore fail on the second file after a.md has
  // already been written.
  volume.write(stored_content(disk, "default", damaged), "坏");
  auto parent = volume.root() / "恢复";
  fs::create_directories(parent);
  json restore = target;
  // The restore covers only the docs folder. It goes into a new folder made inside `parent`, never
  // into the library itself.
  restore.update({{"paths", {"docs"}}, {"destinationParent", parent.string()}});
  json job = service.ok("restoreBackup", json::array({restore}));
  // The job ends in error with one of two files completed. What it restored stays in the
  // destination, and c.md, outside the requested paths, is never written.
  EXPECT_EQ(job["status"], "error");
  EXPECT_EQ(job["completedFiles"], 1);
  EXPECT_EQ(job["totalFiles"], 2);
  fs::path destination = job["destination"].get<std::string>();
  EXPECT_EQ(destination.parent_path(), parent);
  EXPECT_EQ(text_of(destination / "docs/a.md"), "甲\n");
  EXPECT_FALSE(fs::exists(destination / "knowledge/c.md"));

  // Writing back the exact original text makes the object match its digest again, so retrying the
  // same job completes both files into the same destination.
  volume.write(stored_content(disk, "default", damaged), "乙\n");
  job = service.ok("retryRecovery", json::array({job["jobId"]}));
  EXPECT_EQ(job["status"], "complete");
  EXPECT_EQ(job["completedFiles"], 2);
  EXPECT_EQ(text_of(destination / "docs/b.md"), "乙\n");
  EXPECT_EQ(service.ok("recoveryJobs")["jobs"][0]["status"], "complete");
  // Once a job is complete, retrying it is refused rather than run again.
  EXPECT_EQ(service.call("retryRecovery", json::array({job["jobId"]})).error,
            "这个恢复任务已经完成。");
}

TEST(MemoryStandinBackup, ADamagedRecoveryPointIsNamedAndNeverPassedOverForAnOlderOne) {
  Volume volume;
  SettingsService service(volume);
  auto disk = volume.root() / "disk";
  std::string connection = back_up_to(service, disk);
  // The synchronised copy of "default" on the backup disk. Its sets are snapshotted before and
  // after each sync so the set each run adds can be picked out.
  auto copy = disk / "Cairn Backups" / "default";
  volume.write(volume.brain() / "docs/a.md", "甲\n");
  service.ok("sync", json::array({"default"}));
  // After the first sync, the copy holds the single older set. Its stem is read below as that
  // set's id.
  auto older = set_files(copy);
  volume.write(volume.brain() / "docs/b.md", "乙\n");
  service.ok("sync", json::array({"default"}));
  // new_set picks the set added by the second sync. Cutting it in half makes the newest recovery
  // point unreadable while the older one stays intact.
  fs::path newest = new_set(older, set_files(copy));
  std::string newest_id = newest.stem();
  std::string older_id = older.begin()->stem();
  cut_in_half(newest);

  json target = {{"profileId", connection}, {"libraryId", "default"}};
  json sets = service.ok("listBackupSets", json::array({target}))["sets"];
  // The listed sets are checked against the fixture's shape before their order is checked: newest
  // first, damaged and still marked latest, with a non-empty createdAt.
  expect_shape(fixture("listBackupSets")["result"]["sets"], sets);
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(sets[0]["id"], newest_id);
  EXPECT_EQ(sets[0]["damaged"], true);
  EXPECT_EQ(sets[0]["latest"], true);
  EXPECT_FALSE(sets[0]["createdAt"].get<std::string>().empty());
  EXPECT_EQ(sets[1]["id"], older_id);
  EXPECT_EQ(sets[1]["damaged"], false);
  EXPECT_EQ(sets[1]["files"], 1);

  // The newest, asked for by default or by name, is refused naming it; the older point is
  // there when chosen.
  const std::string newest_refused =
      "最新的恢复点 " + newest_id +
      " 已损坏，无法读取，没有改用较早的恢复点。请重新备份，或选择较早的"
      "恢复点。";
  // Two refusal texts are expected. One applies when the damaged point is reached by default, and
  // says no older point was used instead. The other applies when the damaged point is chosen by
  // id.
  const std::string chosen_refused =
      "恢复点 " + newest_id + " 已损坏，无法读取，请选择其他恢复点。";
  auto parent = volume.root() / "恢复";
  fs::create_directories(parent);
  json whole = target;
  // A path of "" asks for the whole library.
  whole.update({{"paths", {""}}, {"destinationParent", parent.string()}});
  json listing = target;
  listing.update({{"prefix", ""}, {"query", ""}});
  // A default restore, a restore that names the damaged set, and a default listing are all
  // refused. None of them falls back to the older set.
  EXPECT_EQ(service.call("restoreBackup", json::array({whole})).error, newest_refused);
  json named = whole;
  named["backupSetId"] = newest_id;
  EXPECT_EQ(service.call("restoreBackup", json::array({named})).error, chosen_refused);
  EXPECT_EQ(service.call("listRecoveryFiles", json::array({listing})).error, newest_refused);
  // The refusals created nothing inside the destination parent.
  EXPECT_TRUE(fs::is_empty(parent));
  json earlier = whole;
  earlier["backupSetId"] = older_id;
  // Naming the older set explicitly restores its one file.
  json job = service.ok("restoreBackup", json::array({earlier}));
  EXPECT_EQ(job["status"], "complete");
  EXPECT_EQ(job["completedFiles"], 1);

  // A new backup writes its complete set after the damaged one, which stays listed as damaged.
  json library = library_named(service.ok("sync", json::array({"default"})), "default");
  EXPECT_EQ(library["backupTask"]["status"], "complete");
  // The second log entry reports that the newest point was found damaged and that a complete new
  // point was written after it.
  EXPECT_EQ(service.ok("snapshot")["logs"][1]["message"],
            "我的资料库：备份位置中最新的恢复点 " + newest_id +
                " 已损坏，无法读取；本次备份已在它之后写入完整的新恢复点。");
  sets = service.ok("listBackupSets", json::array({target}))["sets"];
  // Three sets are now listed, newest first: the new complete set with two files, then the damaged
  // one, then the oldest. A default restore uses the new one and restores both files.
  ASSERT_EQ(sets.size(), 3u);
  EXPECT_EQ(sets[0]["files"], 2);
  EXPECT_EQ(sets[0]["latest"], true);
  EXPECT_EQ(sets[1]["id"], newest_id);
  EXPECT_EQ(sets[1]["damaged"], true);
  EXPECT_EQ(sets[2]["id"], older_id);
  job = service.ok("restoreBackup", json::array({whole}));
  EXPECT_EQ(job["status"], "complete");
  EXPECT_EQ(job["completedFiles"], 2);
}

TEST(MemoryStandinBackup, AContentFoundDamagedIsWrittenAgainByTheNextBackup) {
  Volume volume;
  SettingsService service(volume);
  auto disk = volume.root() / "disk";
  back_up_to(service, disk);
  volume.write(volume.brain() / "docs/plan.md", "第一版\n");
  service.ok("sync", json::array({"default"}));
  // The only version's revisionId is also its stored object's digest.
  std::string digest =
      service.ok("history", json::array({"default", "docs/plan.md"}))["versions"][0]["revisionId"];
  // Corrupting the stored object makes verification fail.
  volume.write(stored_content(disk, "default", digest), "坏了");
  EXPECT_EQ(service.ok("verify", json::array({"default"}))["ok"], false);

  // The next sync uploads the file again (uploaded = 1) even though the file is unchanged locally.
  // Afterwards verification passes and the object holds the original text.
  json library = library_named(service.ok("sync", json::array({"default"})), "default");
  EXPECT_EQ(library["counts"]["uploaded"], 1);
  EXPECT_EQ(service.ok("verify", json::array({"default"}))["ok"], true);
  EXPECT_EQ(text_of(stored_content(disk, "default", digest)), "第一版\n");
  // Written again, it is no longer taken for damaged: the next backup sends nothing.
  library = library_named(service.ok("sync", json::array({"default"})), "default");
  // A third sync uploads nothing. The rewritten object is no longer treated as damaged.
  EXPECT_EQ(library["counts"]["uploaded"], 0);
}

TEST(MemoryStandinBackup, FolderSwitchesAndExclusionsAreShownApart) {
  Volume volume;
  SettingsService service(volume);
  // The trailing `true` creates "客户资料" as a custom directory, which is why its third flag reads
  // true below.
  service.ok("createCustomDirectory", json::array({"default", "客户资料", true}));
  fs::create_directories(volume.brain() / "raw");
  service.ok("updateLibrary", json::array({"default", {{"excludes", {"客户资料", "  ", "raw/"}}}}));
  // raw is both excluded and switched off, so two different reasons apply to one folder.
  service.ok("setDirectorySync", json::array({"default", "raw", false}));
  json listed = service.ok("listFiles", json::array({"default", ""}));
  json shown = json::object();
  for (const auto& entry : listed["entries"])
    shown[entry["path"].get<std::string>()] = {entry["sync"], entry["excluded"], entry["custom"]};
  EXPECT_EQ(shown["客户资料"], json::parse("[true,true,true]"));
  EXPECT_EQ(shown["raw"], json::parse("[false,true,false]"));
  EXPECT_EQ(shown["docs"], json::parse("[true,false,false]"));
  EXPECT_EQ(service.ok("snapshot")["libraries"][0]["excludes"],
            json::parse(R"(["客户资料","raw"])"));
}

TEST(MemoryStandinBackup, ScheduleTellsTheNextRunInItsTimeZone) {
  Volume volume;
  SettingsService service(volume);
  back_up_to(service, volume.root() / "disk");
  struct Case {
    json schedule;
    std::string utc_time;  // of the next run
    int shanghai_weekday;  // 0 = Sunday; -1: any day
  };
  // Asia/Shanghai is eight hours ahead of UTC all year. 22:00 there is 14:00Z. Weekly 09:30 on
  // weekday 3 is 01:30Z on the same day. 00:15 on weekday 7 is 16:15Z on the day before in UTC,
  // and it must fall on a Shanghai Sunday, so 7 is taken as Sunday.
  const Case cases[] = {
      {{{"kind", "daily"}, {"time", "22:00"}, {"timeZone", "Asia/Shanghai"}}, "14:00:00.000Z", -1},
      {{{"kind", "weekly"}, {"time", "09:30"}, {"timeZone", "Asia/Shanghai"}, {"weekday", 3}},
       "01:30:00.000Z",
       3},
      {{{"kind", "weekly"}, {"time", "00:15"}, {"timeZone", "Asia/Shanghai"}, {"weekday", 7}},
       "16:15:00.000Z",
       0},
  };
  for (const auto& [schedule, utc_time, weekday] : cases) {
    SCOPED_TRACE(schedule.dump());
    // Each schedule replaces the previous one, and the next run is read from the snapshot that
    // updateLibrary answers.
    json snapshot = service.ok("updateLibrary", json::array({"default", {{"schedule", schedule}}}));
    std::string next = library_named(snapshot, "default")["backupTask"]["nextRunAt"];
    // Only the time of day is compared as text. The date depends on when the test runs.
    EXPECT_TRUE(next.ends_with(utc_time)) << next;
    auto when = parse_iso_time(next);
    ASSERT_TRUE(when);
    EXPECT_GT(*when, std::chrono::system_clock::now());
    // Every case is at most weekly, so the next run falls strictly in the future and no more than
    // seven days ahead.
    EXPECT_LE(*when, std::chrono::system_clock::now() + std::chrono::days(7));
    if (weekday >= 0) {
      // Adding the fixed eight hours and flooring to whole days gives the Shanghai calendar day.
      // c_encoding counts Sunday as 0, matching the case table.
      auto shanghai = std::chrono::floor<std::chrono::days>(*when + std::chrono::hours(8));
      EXPECT_EQ(std::chrono::weekday(shanghai).c_encoding(), static_cast<unsigned>(weekday));
    }
  }
  // An hour of 25, an unknown time zone and an interval schedule are each refused with their own
  // text.
  const std::pair<json, std::string> refused[] = {
      {{{"kind", "daily"}, {"time", "25:00"}}, "备份时间无效，请填写 00:00 到 23:59 之间的时间。"},
      {{{"kind", "daily"}, {"timeZone", "Mars/Base"}}, "时区无效：Mars/Base"},
      {{{"kind", "interval"}, {"intervalMinutes", 5}}, "这个资料库不支持此自动计划：interval"},
  };
  for (const auto& [schedule, message] : refused)
    EXPECT_EQ(
        service.call("updateLibrary", json::array({"default", {{"schedule", schedule}}})).error,
        message);
}

TEST(MemoryStandinBackup, ARunMissedWhileTheServiceWasStoppedIsMadeUpSoonAfterItStarts) {
  Volume volume;
  {
    // The service lives only in this scope. Leaving the scope ends its process, so libraries.json
    // can be rewritten while no service is running.
    SettingsService service(volume);
    back_up_to(service, volume.root() / "disk");
    json daily = {{"kind", "daily"}, {"time", "22:00"}, {"timeZone", "Asia/Shanghai"}};
    service.ok("updateLibrary", json::array({"default", {{"schedule", daily}}}));
  }
  // The workspace stayed locked past the planned run.
  const auto list = volume.memory() / "libraries.json";
  // Every library's planned run is moved one hour into the past, as if the service had been
  // stopped through the run.
  json kept = json::parse(text_of(list));
  for (auto& library : kept["libraries"])
    library["backupTask"]["nextRunAt"] = iso_time(std::chrono::system_clock::now() - 1h);
  volume.write(list, kept.dump());

  // The start time is taken before the new service starts, so the made-up run must come after it.
  const auto started = std::chrono::system_clock::now();
  SettingsService service(volume);
  std::string next = library_named(service.ok("snapshot"), "default")["backupTask"]["nextRunAt"];
  auto when = parse_iso_time(next);
  ASSERT_TRUE(when) << next;
  EXPECT_GT(*when, started);
  // The missed run is not left in the past and not postponed to the next 22:00. It is planned
  // within a minute of the start.
  EXPECT_LE(*when, std::chrono::system_clock::now() + 1min);
}

TEST(MemoryStandinBackup, ChangesOnBothSidesBecomeAConflictUntilResolved) {
  TwoComputers computers;
  auto& one = *computers.one;
  auto& two = *computers.two;
  EXPECT_EQ(text_of(computers.there / "计划.md"), "初稿\n");

  // Both computers edit the same file before either one syncs.
  computers.first.write(computers.here / "计划.md", "书房改的\n");
  computers.second.write(computers.there / "计划.md", "笔记本改的\n");
  // The first computer syncs first and its edit becomes the copy's content. The second computer's
  // run then finds two changes and stops with one conflict, keeping its local text.
  one.ok("sync", json::array({computers.library}));
  json theirs = library_named(two.ok("sync", json::array({computers.their_library})),
                              computers.their_library);
  EXPECT_EQ(theirs["status"], "conflict");
  EXPECT_EQ(theirs["counts"]["conflicts"], 1);
  EXPECT_EQ(text_of(computers.there / "计划.md"), "笔记本改的\n");

  json conflicts = two.ok("conflicts", json::array({computers.their_library}));
  expect_shape(fixture("conflicts")["result"], conflicts);
  ASSERT_EQ(conflicts["conflicts"].size(), 1u);
  EXPECT_EQ(conflicts["conflicts"][0]["path"], "计划.md");
  // A version id that is not one of the conflict's versions is refused, and nothing is resolved.
  EXPECT_EQ(
      two.call("resolve", json::array({computers.their_library, "计划.md", "not-a-version"})).error,
      "所选版本不属于这个冲突，请刷新后重新选择。");

  // "both" keeps the local text at the path and saves the other computer's version as a conflict
  // copy beside it. The library returns to idle.
  json resolved = two.ok("resolve", json::array({computers.their_library, "计划.md", "both"}));
  expect_shape(fixture("resolve")["result"], resolved);
  EXPECT_EQ(library_named(resolved, computers.their_library)["status"], "idle");
  EXPECT_EQ(text_of(computers.there / "计划.md"), "笔记本改的\n");
  std::vector<std::string> copies;
  // The conflict copy's name begins with the file's stem followed by a marker and the other
  // computer's label. Exactly one such file is expected.
  for (const auto& entry : fs::directory_iterator(computers.there))
    if (entry.path().filename().string().starts_with("计划 (冲突副本 书房 "))
      copies.push_back(entry.path());
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(text_of(copies[0]), "书房改的\n");

  // The first computer then receives the second's text at the path and the conflict copy under the
  // same name, and no conflict is left.
  one.ok("sync", json::array({computers.library}));
  EXPECT_EQ(text_of(computers.here / "计划.md"), "笔记本改的\n");
  EXPECT_EQ(text_of(computers.here / fs::path(copies[0]).filename()), "书房改的\n");
  EXPECT_TRUE(two.ok("conflicts", json::array({computers.their_library}))["conflicts"].empty());
}

TEST(MemoryStandinBackup, ALocalDeletionReachesTheOtherSideOnlyWhenAllowed) {
  for (bool allowed : {false, true}) {
    SCOPED_TRACE(allowed);
    TwoComputers computers;
    auto& one = *computers.one;
    auto& two = *computers.two;
    // Deletions are allowed or refused on the computer where the file is removed. The same steps
    // run once for each setting.
    two.ok("updateLibrary", json::array({computers.their_library, {{"allowDeletes", allowed}}}));
    // Two files, so removing one is no more than half of them.
    computers.first.write(computers.here / "备注.md", "备注\n");
    // Both computers are brought up to date with two files before the removal.
    one.ok("sync", json::array({computers.library}));
    two.ok("sync", json::array({computers.their_library}));
    fs::remove(computers.there / "计划.md");
    two.ok("sync", json::array({computers.their_library}));
    one.ok("sync", json::array({computers.library}));
    // Only when deletes are allowed does the removal reach the first computer.
    EXPECT_EQ(fs::exists(computers.here / "计划.md"), !allowed);
    json listed = two.ok("listFiles", json::array({computers.their_library, ""}));
    json locations = json::array();
    for (const auto& entry : listed["entries"])
      locations.push_back({entry["path"], entry["location"]});
    // When deletes are refused, the removed file stays in the copy and is listed as remote-only on
    // the computer that removed it. The remaining file is present on both sides.
    EXPECT_EQ(locations, allowed
                             ? json::parse(R"([["备注.md","both"]])")
                             : json::parse(R"([["备注.md","both"],["计划.md","remote-only"]])"));
  }
}

// A library's record after a synchronisation of it, and as it stands.
json synced(SettingsService& service, const std::string& library) {
  // Syncing answers a snapshot, from which the named library's record is picked.
  return library_named(service.ok("sync", json::array({library})), library);
}
json record_of(SettingsService& service, const std::string& library) {
  // This reads the record without running a sync.
  return library_named(service.ok("snapshot"), library);
}

constexpr const char* kRemoteMissing =
    "云端资料库已不在备份位置中，本轮同步已停止，没有删除任何文件。请在冲突处理中选择要保留的内容，"
    "「使用本地内容」会从本机重新上传。";
constexpr const char* kRemoteOlder =
    "云端资料库比上次同步时更旧（可能被清空或回退），本轮同步已停止，没有删除任何文件。请在冲突处理"
    "中选择要保留的内容，「使用本地内容」会从本机重新上传。";
constexpr const char* kRemoteDiverged =
    "云端资料库的最新状态不是在上次同步的内容上产生的（可能另一台电脑同时同步过），本轮同步已停止，"
    "没有删除任何文件。请在冲突处理中选择要保留的内容，「使用本地内容」会从本机重新上传。";

// Where the copy still holds a set this computer's run came from, the run merges from it; where
// it holds none, every file it would take away is asked.
TEST(MemoryStandinBackup, ACopyThatVanishedOrWentBackIsNotReadAsDeletions) {
  // Each case damages the shared copy after the first computer's latest sync. `asked` lists the
  // paths expected as conflicts, in the order conflict_paths answers them.
  struct Case {
    std::string name;
    void (*damage)(const fs::path& copy);
    std::string message;  // "" where the run merges from the set both share
    std::vector<std::string> asked;
  };
  // Removing the library's folder or only its library.json marker counts as a vanished copy.
  // Removing sets and objects counts as a copy older than the last sync. In the last two cases, a
  // set this computer came from is still present, so the run merges without asking.
  const Case cases[] = {
      {"the library's folder removed",
       [](const fs::path& copy) { fs::remove_all(copy); },
       kRemoteMissing,
       {"新增.md", "计划.md"}},
      {"its marker removed",
       [](const fs::path& copy) { fs::remove(copy / "library.json"); },
       kRemoteMissing,
       {"新增.md", "计划.md"}},
      {"emptied",
       [](const fs::path& copy) {
         fs::remove_all(copy / "sets");
         fs::remove_all(copy / "objects");
       },
       kRemoteOlder,
       {"新增.md", "计划.md"}},
      {"its newest set removed",
       [](const fs::path& copy) {
         // The newest set is the only one that lists 新增.md, since that file was added just before
         // the last sync.
         for (const auto& entry : fs::directory_iterator(copy / "sets"))
           if (text_of(entry.path()).find("新增.md") != std::string::npos) fs::remove(entry);
       },
       "",
       {}},
      // Another computer's run that did not see the newest set made a newer one from the set
      // before it, without the new file.
      {"a newer set made from an earlier one",
       [](const fs::path& copy) {
         // The earlier and newest sets are told apart by whether 新增.md appears in them.
         json earlier, newest;
         for (const auto& entry : fs::directory_iterator(copy / "sets")) {
           json set = json::parse(text_of(entry.path()));
           (set.dump().find("新增.md") == std::string::npos ? earlier : newest) = set;
         }
         // The forged set copies the earlier set's files, names the earlier set as its base, and
         // takes the newest set's createdAt. It has an id and file name of its own.
         json other = earlier;
         other["baseSet"] = earlier["id"];
         other["id"] = "set-99999999T999999Z-other0";
         other["createdAt"] = newest["createdAt"];
         std::ofstream(copy / "sets" / "set-99999999T999999Z-other0.json") << other.dump();
       },
       "",
       {}},
  };
  for (const auto& [name, damage, message, asked] : cases) {
    SCOPED_TRACE(name);
    TwoComputers computers;
    auto& one = *computers.one;
    one.ok("updateLibrary", json::array({computers.library, {{"allowDeletes", true}}}));
    computers.first.write(computers.here / "新增.md", "新增\n");
    one.ok("sync", json::array({computers.library}));
    // The damage is applied between this computer's sync and its next one.
    damage(computers.copy());

    json library = synced(one, computers.library);
    EXPECT_EQ(library["status"], message.empty() ? "idle" : "conflict");
    EXPECT_EQ(library["lastError"], message.empty() ? json() : json(message));
    EXPECT_EQ(text_of(computers.here / "计划.md"), "初稿\n");
    EXPECT_EQ(text_of(computers.here / "新增.md"), "新增\n");
    if (message == kRemoteMissing) {
      EXPECT_FALSE(fs::exists(computers.copy() / "library.json"));
    }

    // The way on: this computer's content, kept file by file, goes up again.
    std::vector<std::string> paths = conflict_paths(one, computers.library);
    EXPECT_EQ(paths, asked);
    // With nothing shared to tell by, any file may have changed here, and no file's lack there
    // is offered as a deletion.
    for (const auto& conflict :
         one.ok("conflicts", json::array({computers.library}))["conflicts"]) {
      // Every conflict is marked as changed here and offers only local versions. Without a shared
      // set, nothing on the copy is offered as a deletion.
      EXPECT_EQ(conflict["localChanged"], true);
      for (const auto& version : conflict["versions"]) EXPECT_EQ(version["kind"], "local");
    }
    // Keeping the local version of every asked file uploads them again. The second computer then
    // receives both files with their original texts.
    for (const auto& path : paths)
      one.ok("resolve", json::array({computers.library, path, "local"}));
    library = record_of(one, computers.library);
    EXPECT_EQ(library["status"], "idle");
    EXPECT_TRUE(library["lastError"].is_null());
    EXPECT_TRUE(fs::exists(computers.copy() / "library.json"));
    computers.two->ok("sync", json::array({computers.their_library}));
    EXPECT_EQ(text_of(computers.there / "新增.md"), "新增\n");
    EXPECT_EQ(text_of(computers.there / "计划.md"), "初稿\n");
  }
}

TEST(MemoryStandinBackup, ARunThatWouldDeleteMoreThanHalfTheFilesAsksFirst) {
  TwoComputers computers;
  auto& one = *computers.one;
  auto& two = *computers.two;
  // With 计划.md, the library holds four agreed files after both computers sync.
  const std::vector<std::string> extra = {"甲.md", "乙.md", "丙.md"};
  for (const auto& name : extra) computers.first.write(computers.here / name, name);
  one.ok("sync", json::array({computers.library}));
  // Deletes are allowed on the second computer, so the stop below comes from the more-than-half
  // rule alone.
  two.ok("updateLibrary", json::array({computers.their_library, {{"allowDeletes", true}}}));
  two.ok("sync", json::array({computers.their_library}));
  for (const auto& name : extra) fs::remove(computers.there / name);

  // Three of the four agreed files removed here do not leave the other computer unasked.
  json theirs = synced(two, computers.their_library);
  EXPECT_EQ(theirs["status"], "conflict");
  EXPECT_EQ(theirs["lastError"],
            "本轮同步会删除 3 个文件，超过上次同步时 4 个文件的一半，已停止，没有删除任何文件。"
            "请在冲突处理中确认要保留的内容。");
  // The first computer still has all three files, since the stopped run wrote no deletion.
  one.ok("sync", json::array({computers.library}));
  for (const auto& name : extra) EXPECT_TRUE(fs::exists(computers.here / name)) << name;

  // Confirmed with this computer's content (the files gone), the deletions go out; the other
  // computer is asked in turn and keeps the deletion by choosing the version without the file.
  for (const auto& path : conflict_paths(two, computers.their_library))
    two.ok("resolve", json::array({computers.their_library, path, "local"}));
  EXPECT_EQ(record_of(two, computers.their_library)["status"], "idle");
  // The first computer now sees three of its four files removed on the copy, so its run stops in
  // turn and keeps the files.
  json ours = synced(one, computers.library);
  EXPECT_EQ(ours["status"], "conflict");
  for (const auto& name : extra) EXPECT_TRUE(fs::exists(computers.here / name)) << name;
  for (const auto& path : conflict_paths(one, computers.library))
    one.ok("resolve", json::array({computers.library, path, ""}));
  EXPECT_EQ(record_of(one, computers.library)["status"], "idle");
  for (const auto& name : extra) EXPECT_FALSE(fs::exists(computers.here / name)) << name;
  EXPECT_EQ(text_of(computers.here / "计划.md"), "初稿\n");
}

TEST(MemoryStandinBackup, AFileLeavingTheSynchronisationIsNotDeletedOnTheOtherSide) {
  TwoComputers computers;
  auto& one = *computers.one;
  auto& two = *computers.two;
  // Five files are used, so the two that leave synchronisation below are fewer than half.
  for (const char* name : {"旧资料/a.md", "草稿/b.md", "甲.md", "乙.md", "丙.md"})
    computers.first.write(computers.here / name, "第一版\n");
  one.ok("sync", json::array({computers.library}));
  two.ok("updateLibrary", json::array({computers.their_library, {{"allowDeletes", true}}}));
  two.ok("sync", json::array({computers.their_library}));

  // One folder leaves by exclusion and the other by switching its sync off. The run stays idle,
  // and the first computer keeps both files.
  two.ok("updateLibrary", json::array({computers.their_library, {{"excludes", {"旧资料"}}}}));
  two.ok("setDirectorySync", json::array({computers.their_library, "草稿", false}));
  json theirs = synced(two, computers.their_library);
  EXPECT_EQ(theirs["status"], "idle");
  one.ok("sync", json::array({computers.library}));
  EXPECT_EQ(text_of(computers.here / "旧资料/a.md"), "第一版\n");
  EXPECT_EQ(text_of(computers.here / "草稿/b.md"), "第一版\n");

  // Changed on the other side meanwhile, the files come back newer when they are synchronised
  // again; this computer's older copies are not taken for changes of its own.
  computers.first.write(computers.here / "旧资料/a.md", "第二版\n");
  computers.first.write(computers.here / "草稿/b.md", "第二版\n");
  one.ok("sync", json::array({computers.library}));
  two.ok("sync", json::array({computers.their_library}));
  // While excluded, the folder receives no updates on the second computer.
  EXPECT_EQ(text_of(computers.there / "旧资料/a.md"), "第一版\n");
  two.ok("updateLibrary", json::array({computers.their_library, {{"excludes", json::array()}}}));
  two.ok("setDirectorySync", json::array({computers.their_library, "草稿", true}));
  // Brought back into synchronisation, both files arrive in their newer text. The second
  // computer's older local copies are not read as its own edits, so there is no conflict.
  theirs = synced(two, computers.their_library);
  EXPECT_EQ(theirs["status"], "idle");
  EXPECT_EQ(text_of(computers.there / "旧资料/a.md"), "第二版\n");
  EXPECT_EQ(text_of(computers.there / "草稿/b.md"), "第二版\n");
}

TEST(MemoryStandinBackup, ChoosingThisComputersVersionUploadsItAndSynchronisingGoesOn) {
  TwoComputers computers;
  auto& one = *computers.one;
  auto& two = *computers.two;
  computers.first.write(computers.here / "计划.md", "书房改的\n");
  computers.second.write(computers.there / "计划.md", "笔记本改的\n");
  one.ok("sync", json::array({computers.library}));
  two.ok("sync", json::array({computers.their_library}));
  json conflicts = two.ok("conflicts", json::array({computers.their_library}))["conflicts"];
  ASSERT_EQ(conflicts.size(), 1u);
  // The first listed version is the local one. Choosing it by its revisionId has the same effect
  // as "local".
  json mine = conflicts[0]["versions"][0];
  ASSERT_EQ(mine["kind"], "local");

  // The choice uploads the second computer's text. The first computer then takes it, and a later
  // edit flows through with no further conflict.
  json theirs = library_named(
      two.ok("resolve", json::array({computers.their_library, "计划.md", mine["revisionId"]})),
      computers.their_library);
  EXPECT_EQ(theirs["status"], "idle");
  EXPECT_TRUE(theirs["lastError"].is_null());
  one.ok("sync", json::array({computers.library}));
  EXPECT_EQ(text_of(computers.here / "计划.md"), "笔记本改的\n");

  computers.second.write(computers.there / "计划.md", "之后又改了\n");
  theirs = synced(two, computers.their_library);
  EXPECT_EQ(theirs["status"], "idle");
  one.ok("sync", json::array({computers.library}));
  EXPECT_EQ(text_of(computers.here / "计划.md"), "之后又改了\n");
}

TEST(MemoryStandinBackup, AChosenVersionThatVanishedIsAskedForAgain) {
  TwoComputers computers;
  auto& one = *computers.one;
  auto& two = *computers.two;
  for (const char* name : {"计划.md", "备注.md"}) {
    computers.first.write(computers.here / name, "书房改的\n");
    computers.second.write(computers.there / name, "笔记本改的\n");
  }
  one.ok("sync", json::array({computers.library}));
  two.ok("sync", json::array({computers.their_library}));
  json conflicts = two.ok("conflicts", json::array({computers.their_library}))["conflicts"];
  ASSERT_EQ(conflicts.size(), 2u);
  // The first conflict is resolved with its second (non-local) version. That version's stored
  // object is then deleted before the last conflict is resolved.
  json chosen = conflicts[0];
  std::string digest = chosen["versions"][1]["revisionId"];
  two.ok("resolve", json::array({computers.their_library, chosen["path"], digest}));
  // The shared backup folder lies under the first computer's volume.
  fs::remove(stored_content(computers.first.root() / "shared", computers.library, digest));
  // Resolving the last conflict runs the pending choices. The vanished version cannot be applied,
  // so its path alone is asked again and the library stays in conflict.
  two.ok("resolve", json::array({computers.their_library, conflicts[1]["path"], "local"}));

  json theirs = record_of(two, computers.their_library);
  EXPECT_EQ(theirs["status"], "conflict");
  EXPECT_EQ(conflict_paths(two, computers.their_library),
            std::vector<std::string>{chosen["path"].get<std::string>()});
}

// A choice made while other conflicts wait is applied by the run that follows the last one; a
// file changed on either side meanwhile is asked about again, its newest content kept.
TEST(MemoryStandinBackup, AChoiceHoldsOnlyWhileBothSidesAreAsTheUserSawThem) {
  struct Case {
    std::string name;
    bool keep_this_computers;
    void (*meanwhile)(TwoComputers& computers);
  };
  // In one case, the second computer picks the first's version of 计划.md and then edits the file
  // itself. In the other, it keeps its own version and the first computer then edits and syncs.
  // Either way, the choice no longer matches what was seen.
  const Case cases[] = {
      {"changed here after choosing the other computer's version", false,
       [](TwoComputers& computers) {
         computers.second.write(computers.there / "计划.md", "选完后又改的\n");
       }},
      {"changed there after choosing this computer's version", true,
       [](TwoComputers& computers) {
         computers.first.write(computers.here / "计划.md", "选完后又改的\n");
         computers.one->ok("sync", json::array({computers.library}));
       }},
  };
  for (const auto& [name, keep_this_computers, meanwhile] : cases) {
    SCOPED_TRACE(name);
    TwoComputers computers;
    auto& two = *computers.two;
    for (const char* file : {"计划.md", "备注.md"}) {
      computers.first.write(computers.here / file, "书房改的\n");
      computers.second.write(computers.there / file, "笔记本改的\n");
    }
    computers.one->ok("sync", json::array({computers.library}));
    two.ok("sync", json::array({computers.their_library}));
    json conflicts = two.ok("conflicts", json::array({computers.their_library}))["conflicts"];
    ASSERT_EQ(conflicts.size(), 2u);
    // Only 计划.md is chosen here. 备注.md is resolved after `meanwhile`, and that final resolution is
    // what runs the pending choice.
    for (const auto& conflict : conflicts)
      if (conflict["path"] == "计划.md")
        two.ok("resolve",
               json::array(
                   {computers.their_library, "计划.md",
                    keep_this_computers ? json("local") : conflict["versions"][1]["revisionId"]}));
    meanwhile(computers);
    two.ok("resolve", json::array({computers.their_library, "备注.md", "local"}));

    // The stale choice is not applied. 计划.md is asked about again, and the second computer keeps
    // its newest local text.
    EXPECT_EQ(record_of(two, computers.their_library)["status"], "conflict");
    EXPECT_EQ(conflict_paths(two, computers.their_library), std::vector<std::string>{"计划.md"});
    EXPECT_EQ(text_of(computers.there / "计划.md"),
              keep_this_computers ? "笔记本改的\n" : "选完后又改的\n");
    computers.one->ok("sync", json::array({computers.library}));
    // The first computer keeps its own text in both cases. That is either its unchanged edit or
    // its later edit, which the second computer's pending choice did not overwrite.
    EXPECT_EQ(text_of(computers.here / "计划.md"),
              keep_this_computers ? "选完后又改的\n" : "书房改的\n");
  }
}

// As a computer whose clock is half an hour behind writes its set.
void written_half_an_hour_earlier(const fs::path& set_file) {
  // The set's createdAt is moved back 30 minutes and the file is rewritten in place. Any ordering
  // of sets that relied on createdAt alone would then put this set before the one it was made
  // from.
  json set = json::parse(text_of(set_file));
  auto written = parse_iso_time(set["createdAt"].get<std::string>());
  ASSERT_TRUE(written);
  set["createdAt"] = iso_time(*written - 30min);
  std::ofstream(set_file, std::ios::trunc) << set.dump();
}

// A synchronisation's newest state that cannot be read stops every computer's run with nothing
// changed; the computer holding the files writes them up again after it, and the others go on.
TEST(MemoryStandinBackup, ASynchronisationWhoseNewestStateIsDamagedStopsUntilItIsWrittenAgain) {
  TwoComputers computers;
  auto& one = *computers.one;
  auto& two = *computers.two;
  auto copy = computers.copy();
  // The second computer syncs before the damage, so its last state is the set that precedes the
  // damaged one.
  two.ok("sync", json::array({computers.their_library}));
  auto before = set_files(copy);
  computers.first.write(computers.here / "新增.md", "新增\n");
  one.ok("sync", json::array({computers.library}));
  // new_set picks the first computer's newly written set, and cutting it in half makes the copy's
  // newest state unreadable.
  fs::path newest = new_set(before, set_files(copy));
  std::string newest_id = newest.stem();
  cut_in_half(newest);

  const std::string stopped = "云端资料库的最新状态 " + newest_id +
                              " 已损坏，无法读取，本轮同步已停止，没有删除任何文件。请在冲突处理中"
                              "选择要保留的内容，「使用本地内容」会从本机重新上传。";
  // Both computers' runs stop with the same text, naming the damaged set's id.
  for (auto [service, library] :
       {std::pair{&one, computers.library}, std::pair{&two, computers.their_library}}) {
    json record = synced(*service, library);
    EXPECT_EQ(record["status"], "conflict");
    EXPECT_EQ(record["lastError"], stopped);
  }
  // The first computer, which holds 新增.md, is asked about both files. The second holds only 计划.md
  // and is asked about that alone.
  EXPECT_EQ(conflict_paths(one, computers.library),
            (std::vector<std::string>{"新增.md", "计划.md"}));
  EXPECT_EQ(conflict_paths(two, computers.their_library), std::vector<std::string>{"计划.md"});
  // The stopped runs wrote no set. Only the damaged one was added since `before`, and the second
  // computer's files are unchanged.
  EXPECT_EQ(set_files(copy).size(), before.size() + 1);
  EXPECT_EQ(text_of(computers.there / "计划.md"), "初稿\n");
  EXPECT_FALSE(fs::exists(computers.there / "新增.md"));

  // Written again after the damaged state, even by a computer whose clock is behind, this
  // computer's copy is the newest state.
  before = set_files(copy);
  // Keeping local content writes a new set after the damaged one. It is then backdated, yet the
  // second computer still takes it as the newest state and receives 新增.md.
  for (const auto& path : conflict_paths(one, computers.library))
    one.ok("resolve", json::array({computers.library, path, "local"}));
  EXPECT_EQ(record_of(one, computers.library)["status"], "idle");
  written_half_an_hour_earlier(new_set(before, set_files(copy)));
  json theirs = synced(two, computers.their_library);
  EXPECT_EQ(theirs["status"], "idle");
  EXPECT_TRUE(theirs["lastError"].is_null());
  EXPECT_EQ(text_of(computers.there / "新增.md"), "新增\n");
  EXPECT_EQ(text_of(computers.there / "计划.md"), "初稿\n");
}

// A computer that joins while nothing can be read has nothing to offer in its place.
TEST(MemoryStandinBackup, AJoinerFindingOnlyADamagedStateStopsWithNothingToChoose) {
  std::set<fs::path> sets;
  // The callback damages the copy's only set before the second computer joins. The assertion
  // confirms that exactly one set exists to damage.
  TwoComputers computers({{"计划.md", "初稿\n"}}, [&sets](const fs::path& copy) {
    sets = set_files(copy);
    ASSERT_EQ(sets.size(), 1u);
    cut_in_half(*sets.begin());
  });
  json theirs = record_of(*computers.two, computers.their_library);
  // The joiner ends in error rather than in conflict, since it has no files to offer. The set list
  // is unchanged and its folder stays empty.
  EXPECT_EQ(theirs["status"], "error");
  EXPECT_EQ(
      theirs["lastError"],
      "云端资料库的最新状态 " + sets.begin()->stem().string() +
          " 已损坏，无法读取，本轮同步已停止，没有删除任何文件。本机没有可以重新上传的文件，请"
          "在保存着这个资料库文件的电脑上同步。");
  EXPECT_EQ(set_files(computers.copy()), sets);
  EXPECT_TRUE(fs::is_empty(computers.there));
}

TEST(MemoryStandinBackup, AContentFoundDamagedIsWrittenAgainByAComputerHoldingIt) {
  TwoComputers computers;
  auto& one = *computers.one;
  auto& two = *computers.two;
  auto before = set_files(computers.copy());
  computers.first.write(computers.here / "新增.md", "新增\n");
  one.ok("sync", json::array({computers.library}));
  // The set written by this sync lists each file with its sha256. That digest locates 新增.md's
  // stored object.
  json set = json::parse(text_of(new_set(before, set_files(computers.copy()))));
  std::string digest;
  for (const auto& file : set["files"])
    if (file["path"] == "新增.md") digest = file["sha256"];
  ASSERT_FALSE(digest.empty());
  fs::path stored = stored_content(computers.first.root() / "shared", computers.library, digest);
  computers.first.write(stored, "坏了");

  // The second computer's run reports the damaged content by its checksum mismatch.
  json theirs = synced(two, computers.their_library);
  EXPECT_EQ(theirs["lastError"], "备份内容已损坏，校验不一致。");
  // The first computer, which holds the file, uploads it again (uploaded = 1) and restores the
  // stored object. The second computer's next run then receives the file.
  json ours = synced(one, computers.library);
  EXPECT_EQ(ours["status"], "idle");
  EXPECT_EQ(ours["counts"]["uploaded"], 1);
  EXPECT_EQ(text_of(stored), "新增\n");
  theirs = synced(two, computers.their_library);
  EXPECT_EQ(theirs["status"], "idle");
  EXPECT_EQ(text_of(computers.there / "新增.md"), "新增\n");
}

TEST(MemoryStandinBackup, ASetFromAComputerWhoseClockIsBehindIsTheNewestAfterItsOrigin) {
  TwoComputers computers;
  auto& one = *computers.one;
  auto& two = *computers.two;
  auto copy = computers.copy();
  two.ok("sync", json::array({computers.their_library}));

  // Its sets follow the ones they were made from: each computer sees the other's changes.
  for (const char* name : {"笔记本.md", "笔记本又写.md"}) {
    SCOPED_TRACE(name);
    auto before = set_files(copy);
    computers.second.write(computers.there / name, name);
    EXPECT_EQ(synced(two, computers.their_library)["status"], "idle");
    written_half_an_hour_earlier(new_set(before, set_files(copy)));
    json ours = synced(one, computers.library);
    EXPECT_EQ(ours["status"], "idle");
    EXPECT_EQ(text_of(computers.here / name), name);
    computers.first.write(computers.here / (std::string("书房回复") + name), "收到\n");
    EXPECT_EQ(synced(one, computers.library)["status"], "idle");
    json theirs = synced(two, computers.their_library);
    EXPECT_EQ(theirs["status"], "idle");
    EXPECT_TRUE(theirs["lastError"].is_null());
    EXPECT_EQ(text_of(computers.there / (std::string("书房回复") + name)), "收到\n");
  }

  // Two runs from the same set: one newest state is chosen, and the computer whose run made
  // the other merges from the set both started from.
  auto before = set_files(copy);
  computers.first.write(computers.here / "书房.md", "书房\n");
  one.ok("sync", json::array({computers.library}));
  fs::path ours = new_set(before, set_files(copy));
  // The first computer's new set is moved under a name that is not read as a set. The second
  // computer's run therefore starts from the same earlier set and writes a competing one.
  fs::rename(ours, copy / "hidden.json.aside");
  computers.second.write(computers.there / "笔记本分支.md", "分支\n");
  two.ok("sync", json::array({computers.their_library}));
  // The competing set is backdated, and the first computer's set is then put back, leaving two
  // sets made from the same base.
  written_half_an_hour_earlier(new_set(before, set_files(copy)));
  fs::rename(copy / "hidden.json.aside", ours);
  // Both runs end idle. Each computer receives the other's file, so the run whose set was not
  // chosen merges from the shared base instead of losing its change.
  EXPECT_EQ(synced(one, computers.library)["status"], "idle");
  json theirs = synced(two, computers.their_library);
  EXPECT_EQ(theirs["status"], "idle");
  EXPECT_TRUE(theirs["lastError"].is_null());
  EXPECT_EQ(text_of(computers.there / "笔记本分支.md"), "分支\n");
  EXPECT_EQ(text_of(computers.there / "书房.md"), "书房\n");
  one.ok("sync", json::array({computers.library}));
  EXPECT_EQ(text_of(computers.here / "笔记本分支.md"), "分支\n");
}

}  // namespace
}  // namespace memory_standin::testing
