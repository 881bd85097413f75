// What every copy of a file keeps safe: a file that cannot be read whole is never sent shorter,
// the service's temporaries never meet the user's names, and names of the longest length
// travel everywhere.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "settings/common.h"
#include "settings_service.h"
#include "support/process.h"

namespace memory_standin::testing {
namespace {

namespace fs = std::filesystem;

void run_tool(const fs::path& program, std::vector<std::string> args, const fs::path& log) {
  auto child =
      quorl::process::spawn({.program = program, .args = std::move(args), .output_file = log});
  ASSERT_TRUE(child) << child.error();
  auto status = child->wait();
  ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
      << program << " failed; see " << log;
}

// A real file system whose reads fail part-way, as a failing disk's do: a gocryptfs volume
// whose encrypted form has a damaged block. Reading that file answers its first 4096 bytes,
// then an input/output error. With encrypted names, a folder whose name key is lost cannot be
// listed: it answers an input/output error.
class DamageableFolder {
 public:
  enum class Names { Plain, Encrypted };
  explicit DamageableFolder(const fs::path& where, Names names = Names::Plain)
      : encrypted_(where / "encrypted"), plain_(where / "plain"), log_(where / "gocryptfs.log") {
    fs::create_directories(encrypted_);
    fs::create_directories(plain_);
    std::ofstream(where / "password") << "password\n";
    passfile_ = (where / "password").string();
    std::vector<std::string> init = {"-init", "-q", "-passfile", passfile_, encrypted_.string()};
    if (names == Names::Plain) init.insert(init.begin() + 2, "-plaintextnames");
    run_tool("/usr/bin/gocryptfs", init, log_);
    mount();
  }
  ~DamageableFolder() { unmount(); }

  const fs::path& plain() const { return plain_; }

  // Flips one byte of the file's second 4 KiB block, with the volume detached so that no
  // cached page hides the change: the first flip damages the file, the second repairs it.
  void flip_second_block(const std::string& name) {
    unmount();
    // The file header (18 bytes), then blocks of a 16-byte nonce, 4096 bytes and a 16-byte tag.
    constexpr std::streamoff kInSecondBlock = 18 + 4128 + 100;
    std::fstream file(encrypted_ / name, std::ios::in | std::ios::out | std::ios::binary);
    file.seekg(kInSecondBlock);
    char byte = 0;
    file.get(byte);
    file.seekp(kInSecondBlock);
    file.put(static_cast<char>(byte ^ 0x5a));
    file.close();
    mount();
  }

  // Loses the name key of every folder below the top (encrypted names only).
  void damage_folders() {
    unmount();
    std::vector<fs::path> keys;
    for (const auto& entry : fs::recursive_directory_iterator(encrypted_))
      if (entry.path().filename() == "gocryptfs.diriv" && entry.path().parent_path() != encrypted_)
        keys.push_back(entry.path());
    for (const auto& key : keys) fs::remove(key);
    mount();
  }

 private:
  void mount() {
    run_tool("/usr/bin/gocryptfs",
             {"-q", "-nosyslog", "-passfile", passfile_, encrypted_.string(), plain_.string()},
             log_);
  }
  void unmount() { run_tool("/usr/bin/fusermount3", {"-u", plain_.string()}, log_); }

  fs::path encrypted_, plain_, log_;
  std::string passfile_;
};

// A test library made from `here` and the same library joined into `there`, one service.
struct JoinedPair {
  std::string library, joined;
};

JoinedPair joined_pair(SettingsService& service, const Volume& volume, const fs::path& here,
                       const fs::path& there) {
  json form = {{"name", "同步库"},
               {"category", "custom"},
               {"localPath", here.string()},
               {"profileId", connection_to(service, volume.root() / "shared", "test")},
               {"syncMode", "sync"}};
  JoinedPair pair;
  pair.library = service.ok("createLibrary", json::array({form}))["libraries"].back()["id"];
  service.ok("sync", json::array({pair.library}));
  fs::create_directories(there);
  form.update({{"localPath", there.string()}, {"cloudLibraryId", pair.library}});
  pair.joined = service.ok("createLibrary", json::array({form}))["libraries"].back()["id"];
  return pair;
}

json synced(SettingsService& service, const std::string& library) {
  return library_named(service.ok("sync", json::array({library})), library);
}

std::vector<std::string> temporaries_in(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.path().filename().string().starts_with(".recallory-tmp-"))
      found.push_back(entry.path().string());
  return found;
}

TEST(MemoryStandinFileSafety, AFileThatFailsToReadPartWayFailsAloneAndTheOtherCopyStays) {
  if (!fs::exists("/usr/bin/gocryptfs") || !fs::exists("/dev/fuse"))
    GTEST_SKIP() << "needs gocryptfs and FUSE";
  Volume volume;
  enable_test_mode(volume);
  DamageableFolder disk(volume.root() / "disk");
  SettingsService service(volume);
  std::string good;
  for (int line = 0; good.size() < 14'000; ++line) good += "第 " + std::to_string(line) + " 行\n";
  volume.write(disk.plain() / "资料.md", good);
  fs::path there = volume.root() / "there";
  auto [library, joined] = joined_pair(service, volume, disk.plain(), there);
  ASSERT_TRUE(text_of(there / "资料.md") == good);

  // Deletions travel: a file missing from the scan would read as one.
  service.ok("updateLibrary", json::array({library, {{"allowDeletes", true}}}));
  disk.flip_second_block("资料.md");
  volume.write(disk.plain() / "新.md", "新的\n");
  json before = library_named(service.ok("snapshot"), library);
  json failed = synced(service, library);
  EXPECT_EQ(failed["status"], "error");
  EXPECT_EQ(failed["lastError"],
            "有 1 个文件读取失败，本轮没有传送或改动它们，其他位置的副本保持不变。无法读取文件 " +
                (disk.plain() / "资料.md").string() +
                "：读写中途出错，磁盘或存储报告输入输出错误。请检查文件所在的磁盘后再试。");
  // A run that left a file behind is no success.
  EXPECT_EQ(failed["backupTask"]["lastSuccessAt"], before["backupTask"]["lastSuccessAt"]);

  // The other folder keeps its good copy; the rest of the run went through.
  json theirs = synced(service, joined);
  EXPECT_EQ(theirs["status"], "idle") << theirs;
  EXPECT_EQ(text_of(there / "资料.md").size(), good.size());
  EXPECT_TRUE(text_of(there / "资料.md") == good);
  EXPECT_EQ(text_of(there / "新.md"), "新的\n");

  // Changed in the other folder meanwhile: once the file reads again, the change arrives rather
  // than the old content going back over it.
  volume.write(there / "资料.md", "另一边改过\n");
  synced(service, joined);
  EXPECT_EQ(synced(service, library)["status"], "error");
  disk.flip_second_block("资料.md");
  json repaired = synced(service, library);
  EXPECT_EQ(repaired["status"], "idle");
  EXPECT_NE(repaired["backupTask"]["lastSuccessAt"], before["backupTask"]["lastSuccessAt"]);
  EXPECT_EQ(text_of(disk.plain() / "资料.md"), "另一边改过\n");
  synced(service, joined);
  EXPECT_EQ(text_of(there / "资料.md"), "另一边改过\n");
}

// A folder that cannot be listed holds files that are unknown, not deleted: the run stops for
// them alone, and the files listed after it in the walk are not missed either.
TEST(MemoryStandinFileSafety, AFolderThatCannotBeListedFailsAloneAndTheOtherCopiesStay) {
  if (!fs::exists("/usr/bin/gocryptfs") || !fs::exists("/dev/fuse"))
    GTEST_SKIP() << "needs gocryptfs and FUSE";
  Volume volume;
  enable_test_mode(volume);
  DamageableFolder disk(volume.root() / "disk", DamageableFolder::Names::Encrypted);
  SettingsService service(volume);
  const std::vector<std::string> kept = {"子文件夹/甲.md", "子文件夹/乙.md", "a.md", "b.md",
                                         "c.md",           "d.md",           "e.md", "f.md"};
  for (const auto& name : kept) volume.write(disk.plain() / name, name);
  fs::path there = volume.root() / "there";
  auto [library, joined] = joined_pair(service, volume, disk.plain(), there);
  service.ok("updateLibrary", json::array({library, {{"allowDeletes", true}}}));
  disk.damage_folders();
  volume.write(disk.plain() / "新.md", "新的\n");

  json failed = synced(service, library);
  EXPECT_EQ(failed["status"], "error");
  EXPECT_EQ(failed["lastError"],
            "有 1 个文件读取失败，本轮没有传送或改动它们，其他位置的副本保持不变。无法读取文件夹 " +
                (disk.plain() / "子文件夹").string() +
                "：读写中途出错，磁盘或存储报告输入输出错误。请检查文件所在的磁盘后再试。");
  EXPECT_EQ(synced(service, joined)["status"], "idle");
  for (const auto& name : kept) EXPECT_EQ(text_of(there / name), name) << name;
  EXPECT_EQ(text_of(there / "新.md"), "新的\n");
}

TEST(MemoryStandinFileSafety, TemporariesNeverMeetTheUsersNamesAndAFailedWriteLeavesNone) {
  Volume volume;
  enable_test_mode(volume);
  SettingsService service(volume);
  fs::path here = volume.root() / "here", there = volume.root() / "there";
  volume.write(here / "计划.md", "初稿\n");
  auto [library, joined] = joined_pair(service, volume, here, there);

  // The other folder's own notes beside the file, not synchronised yet.
  volume.write(there / "计划.md.tmp", "我自己的草稿\n");
  volume.write(here / "计划.md", "第二稿\n");
  synced(service, library);
  EXPECT_EQ(synced(service, joined)["status"], "idle");
  EXPECT_EQ(text_of(there / "计划.md"), "第二稿\n");
  EXPECT_EQ(text_of(there / "计划.md.tmp"), "我自己的草稿\n");

  // A write whose rename fails once its temporary is written (the stored content's name is
  // taken by a folder, which no rename replaces, whoever runs it) fails in the user's words and
  // leaves no temporary behind.
  volume.write(here / "清单.md", "清单\n");
  std::string digest = settings::bytes_sha256("清单\n");
  fs::path stored = volume.root() / "shared" / "Cairn Backups" / library / "objects" /
                    digest.substr(0, 2) / digest;
  volume.write(stored / "占位.md", "占位\n");
  json failed = synced(service, library);
  EXPECT_EQ(failed["status"], "error");
  EXPECT_EQ(failed["lastError"],
            "无法写入文件 " + stored.string() + "：这个位置是文件夹，不是文件");
  EXPECT_EQ(temporaries_in(volume.root() / "shared"), std::vector<std::string>{});
  EXPECT_EQ(temporaries_in(here), std::vector<std::string>{});
}

// A file from the other side that cannot be written here (its folder is a link, which is never
// followed) fails alone and is named; the rest of the run goes through and is kept, and later
// files still arrive.
TEST(MemoryStandinFileSafety, AFileThatCannotBeWrittenFailsAloneAndTheRestArrives) {
  Volume volume;
  enable_test_mode(volume);
  SettingsService service(volume);
  fs::path here = volume.root() / "here", there = volume.root() / "there";
  fs::path outside = volume.root() / "outside";
  volume.write(here / "计划.md", "初稿\n");
  auto [library, joined] = joined_pair(service, volume, here, there);
  fs::create_directories(outside);
  fs::create_directory_symlink(outside, there / "链接");

  volume.write(here / "链接/甲.md", "甲\n");
  volume.write(here / "计划.md", "第二稿\n");
  synced(service, library);
  json before = library_named(service.ok("snapshot"), joined);
  for (int run = 0; run < 2; ++run) {
    json failed = synced(service, joined);
    EXPECT_EQ(failed["status"], "error");
    EXPECT_EQ(failed["lastError"],
              "本轮有 1 个文件没有放到原位置，其余内容已同步：路径经过链接，未跟随：链接/甲.md");
    EXPECT_EQ(failed["backupTask"]["lastSuccessAt"], before["backupTask"]["lastSuccessAt"]);
    EXPECT_EQ(text_of(there / "计划.md"), "第二稿\n");
    EXPECT_TRUE(fs::is_empty(outside));
    volume.write(here / "新.md", "新的\n");
    synced(service, library);
  }
  EXPECT_EQ(text_of(there / "新.md"), "新的\n");
  // Nothing here stands for the file: the other side keeps it.
  EXPECT_EQ(synced(service, library)["status"], "idle");
  EXPECT_EQ(text_of(here / "链接/甲.md"), "甲\n");
}

TEST(MemoryStandinFileSafety, NamesOfTheLongestLengthRestoreJoinAndDownload) {
  std::string name;
  for (int i = 0; i < 84; ++i) name += "长";
  name += ".md";
  ASSERT_EQ(name.size(), 255u);
  Volume volume;
  enable_test_mode(volume);
  SettingsService service(volume);

  fs::path here = volume.root() / "here", there = volume.root() / "there";
  volume.write(here / name, "长名\n");
  auto [library, joined] = joined_pair(service, volume, here, there);
  EXPECT_EQ(library_named(service.ok("snapshot"), joined)["status"], "idle");
  EXPECT_EQ(text_of(there / name), "长名\n");
  fs::remove(there / name);
  service.ok("fileAction", json::array({joined, "download", name}));
  EXPECT_EQ(text_of(there / name), "长名\n");

  std::string connection = connection_to(service, volume.root() / "disk", "backup");
  service.ok("attachBackup", json::array({"default", connection}));
  volume.write(volume.brain() / "docs" / name, "第一版\n");
  synced(service, "default");
  volume.write(volume.brain() / "docs" / name, "第二版\n");
  EXPECT_EQ(synced(service, "default")["backupTask"]["status"], "complete");
  auto parent = volume.root() / "恢复";
  fs::create_directories(parent);
  json job = service.ok("restoreBackup", json::array({{{"profileId", connection},
                                                       {"libraryId", "default"},
                                                       {"paths", {"docs"}},
                                                       {"destinationParent", parent.string()}}}));
  EXPECT_EQ(job["status"], "complete") << job;
  EXPECT_EQ(text_of(fs::path(job["destination"].get<std::string>()) / "docs" / name), "第二版\n");

  // A copy of the earlier version beside it is named within the limit, its note kept whole.
  json versions = service.ok("history", json::array({"default", "docs/" + name}))["versions"];
  ASSERT_EQ(versions.size(), 2u);
  fs::path copy =
      service
          .ok("restore",
              json::array({"default", "docs/" + name, versions[1]["revisionId"]}))["path"]
          .get<std::string>();
  EXPECT_EQ(text_of(copy), "第一版\n");
  EXPECT_LE(copy.filename().string().size(), 255u);
  EXPECT_TRUE(copy.filename().string().starts_with("长长长")) << copy;
  EXPECT_NE(copy.filename().string().find(" (恢复副本 "), std::string::npos) << copy;
  EXPECT_TRUE(copy.filename().string().ends_with(").md")) << copy;
}

}  // namespace
}  // namespace memory_standin::testing
