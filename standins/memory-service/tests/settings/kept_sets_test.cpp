// The service keeps the sets it has read while their files stay as they were: a set damaged
// after it was read, however the damage hides, and a set another computer writes meanwhile are
// seen by the next run, verification and recovery list as if nothing had been kept.

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "library_copies.h"
#include "two_computers.h"

namespace memory_standin::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Longer than the service takes to trust a set file's times: one read sooner after the file's
// last change is read again next time whatever its times say, and would hide a kept set.
constexpr auto kSettled = 2500ms;

json synced(SettingsService& service, const std::string& library) {
  return library_named(service.ok("sync", json::array({library})), library);
}

// Where the recovery screens find a library's sets: its connection and its copy.
json recovery_target(SettingsService& service, const std::string& library) {
  return {{"profileId", library_named(service.ok("snapshot"), library)["profileId"]},
          {"libraryId", library}};
}

// Other bytes of the same length, with the modification time put back to the nanosecond: only
// the file's change time and, for a file written anew, its inode tell.
void overwrite_keeping_size_and_time(const fs::path& file) {
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  std::string text = text_of(file);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(text.size(), '#');
  timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  ASSERT_EQ(fs::file_size(file), text.size());
}

TEST(MemoryStandinKeptSets, ASetDamagedAfterItWasReadIsFoundDamaged) {
  struct Case {
    const char* damage;
    std::function<void(const fs::path&)> apply;
  };
  const Case cases[] = {{"cut short", cut_in_half},
                        {"same size and time", overwrite_keeping_size_and_time}};
  for (const auto& each : cases) {
    SCOPED_TRACE(each.damage);
    TwoComputers computers;
    auto& one = *computers.one;
    auto sets = set_files(computers.copy());
    ASSERT_EQ(sets.size(), 1u);
    const fs::path agreed = *sets.begin();
    const std::string id = agreed.stem();
    json target = recovery_target(one, computers.library);

    // Read once the file has settled: by the run, the verification and the recovery list.
    std::this_thread::sleep_for(kSettled);
    EXPECT_EQ(synced(one, computers.library)["status"], "idle");
    EXPECT_EQ(one.ok("verify", json::array({computers.library}))["ok"], true);
    EXPECT_EQ(one.ok("listBackupSets", json::array({target}))["sets"][0]["damaged"], false);

    each.apply(agreed);
    json record = synced(one, computers.library);
    EXPECT_EQ(record["status"], "conflict");
    EXPECT_EQ(record["lastError"],
              "云端资料库的最新状态 " + id +
                  " 已损坏，无法读取，本轮同步已停止，没有删除任何文件。请在冲突处理中选择要保留"
                  "的内容，「使用本地内容」会从本机重新上传。");
    EXPECT_EQ(one.call("verify", json::array({computers.library})).error,
              "恢复点 " + id + " 已损坏，无法读取，请选择其他恢复点。");
    json listed = one.ok("listBackupSets", json::array({target}))["sets"];
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["id"], id);
    EXPECT_EQ(listed[0]["damaged"], true);
  }
}

TEST(MemoryStandinKeptSets, ASetAnotherComputerWritesIsSeenByTheNextRun) {
  TwoComputers computers;
  auto& one = *computers.one;
  auto& two = *computers.two;
  std::this_thread::sleep_for(kSettled);
  EXPECT_EQ(synced(one, computers.library)["status"], "idle");

  computers.second.write(computers.there / "计划.md", "第二稿\n");
  EXPECT_EQ(synced(two, computers.their_library)["status"], "idle");
  EXPECT_EQ(set_files(computers.copy()).size(), 2u);
  EXPECT_EQ(synced(one, computers.library)["status"], "idle");
  EXPECT_EQ(text_of(computers.here / "计划.md"), "第二稿\n");
}

}  // namespace
}  // namespace memory_standin::testing
