// Two-way synchronisation against what changes under it: a user's save landing while a run is
// under way, a path that turns from a file into a folder (or back), and the temporaries a
// killed run leaves behind.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "library_copies.h"
#include "settings/common.h"
#include "two_computers.h"

namespace memory_standin::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A path that a set lists both as a file and as a folder holding files, or "" when none.
std::string listed_as_both(const std::vector<std::string>& paths) {
  for (const auto& path : paths)
    for (const auto& other : paths)
      if (other.starts_with(path + "/")) return path;
  return "";
}

const std::map<std::string, std::string> kLibrary = {
    {"zzz.md", "两边一致的\n"}, {"计划.md", "初稿\n"}, {"甲.md", "甲\n"}, {"乙.md", "乙\n"}};

constexpr const char* kChangedMeanwhile =
    "有 1 "
    "个文件在本轮同步进行时被修改，已保留本机的修改，其余内容已同步。请在冲突处理中选择要保留的"
    "内容。";

// The other computer replaces or removes a file, or brings a new one, while this computer's user
// saves the same file during the run that carries that change here: the save is neither
// overwritten nor removed, the run says so and asks, and what it agreed on does not take the save
// for unchanged.
TEST(MemoryStandinSyncRaces, AFileSavedDuringARunIsNeitherReplacedNorRemoved) {
  struct Case {
    std::string name;
    void (*there_meanwhile)(TwoComputers& computers);
    // What the other computer holds after the user here kept the save and it travelled.
  };
  const Case cases[] = {
      {"replaced by the other computer's version",
       [](TwoComputers& computers) {
         computers.second.write(computers.there / "zzz.md", "笔记本改的\n");
       }},
      {"removed because the other computer deleted it",
       [](TwoComputers& computers) {
         computers.two->ok("updateLibrary",
                           json::array({computers.their_library, {{"allowDeletes", true}}}));
         fs::remove(computers.there / "zzz.md");
       }},
  };
  for (const auto& [name, there_meanwhile] : cases) {
    SCOPED_TRACE(name);
    TwoComputers computers(kLibrary);
    computers.sync_there();
    there_meanwhile(computers);
    computers.second.write(computers.there / "甲.md", "笔记本也改了甲\n");
    ASSERT_EQ(computers.sync_there()["status"], "idle");

    computers.first.control({{"editDuringSync", {{"zzz.md", "书房在同步时保存的\n"}}}});
    json before = library_named(computers.one->ok("snapshot"), computers.library);
    ASSERT_TRUE(before["backupTask"]["lastSuccessAt"].is_string());
    json ours = computers.sync_here();
    EXPECT_EQ(text_of(computers.here / "zzz.md"), "书房在同步时保存的\n");
    EXPECT_EQ(text_of(computers.here / "甲.md"), "笔记本也改了甲\n");
    EXPECT_EQ(ours["status"], "conflict");
    EXPECT_EQ(ours["lastError"], kChangedMeanwhile);
    // The run is no success while the save waits for the user.
    EXPECT_EQ(ours["backupTask"]["lastSuccessAt"], before["backupTask"]["lastSuccessAt"]);
    EXPECT_EQ(ours["counts"]["conflicts"], 1);
    EXPECT_EQ(conflict_paths(*computers.one, computers.library),
              std::vector<std::string>{"zzz.md"});

    // A run before the user's choice neither loses the save nor passes it off as agreed.
    ours = computers.sync_here();
    EXPECT_EQ(ours["status"], "conflict");
    EXPECT_EQ(text_of(computers.here / "zzz.md"), "书房在同步时保存的\n");
    computers.sync_there();
    EXPECT_NE(text_of(computers.there / "zzz.md"), "书房在同步时保存的\n");

    // Kept, the save reaches the other computer.
    computers.one->ok("resolve", json::array({computers.library, "zzz.md", "local"}));
    EXPECT_EQ(library_named(computers.one->ok("snapshot"), computers.library)["status"], "idle");
    EXPECT_EQ(text_of(computers.here / "zzz.md"), "书房在同步时保存的\n");
    EXPECT_EQ(computers.sync_there()["status"], "idle");
    EXPECT_EQ(text_of(computers.there / "zzz.md"), "书房在同步时保存的\n");
  }
}

// A file that arrives from the other computer where this computer's user saves a new file of the
// same name during the run: the new file stays.
TEST(MemoryStandinSyncRaces, ANewFileSavedDuringARunWhereAnotherArrivesStays) {
  TwoComputers computers(kLibrary);
  computers.sync_there();
  computers.second.write(computers.there / "新.md", "笔记本新建的\n");
  computers.sync_there();
  computers.first.control({{"editDuringSync", {{"新.md", "书房同时新建的\n"}}}});
  json ours = computers.sync_here();
  EXPECT_EQ(ours["status"], "conflict");
  EXPECT_EQ(text_of(computers.here / "新.md"), "书房同时新建的\n");
  computers.one->ok("resolve", json::array({computers.library, "新.md", "both"}));
  EXPECT_EQ(text_of(computers.here / "新.md"), "书房同时新建的\n");
  std::vector<std::string> copies;
  for (const auto& [path, text] : contents(computers.here))
    if (path.starts_with("新 (冲突副本 笔记本 ")) copies.push_back(text);
  EXPECT_EQ(copies, std::vector<std::string>{"笔记本新建的\n"});
}

// A file changed while the run reads it to send it is not sent as that read: the run waits for
// the file to settle, and the next run sends it as it then is.
TEST(MemoryStandinSyncRaces, AFileChangedWhileItIsSentGoesUpOnlyAsItSettled) {
  TwoComputers computers(kLibrary);
  computers.first.write(computers.here / "计划.md", "第二稿\n");
  computers.first.control({{"editDuringSync", {{"计划.md", "第三稿\n"}}}});
  json ours = computers.sync_here();
  EXPECT_EQ(ours["backupTask"]["status"], "retrying");
  EXPECT_EQ(ours["backupTask"]["sourceWait"], true);
  computers.sync_there();
  EXPECT_EQ(text_of(computers.there / "计划.md"), "初稿\n");

  EXPECT_EQ(computers.sync_here()["status"], "idle");
  computers.sync_there();
  EXPECT_EQ(text_of(computers.there / "计划.md"), "第三稿\n");
}

// A run that took the other computer's files and then stopped before its set was written (the
// store refused a content, or a file changed while it was sent) agreed on what arrived all the
// same: a file the user then deletes stays deleted everywhere, and an edit of one goes up, with
// nothing asked.
TEST(MemoryStandinSyncRaces, WhatArrivedBeforeARunStoppedAtTheUploadIsAgreedOn) {
  struct Case {
    std::string name;
    // Stops this computer's next run at the upload of its new file "新.md"; answers what ends the
    // fault.
    std::function<std::function<void()>(TwoComputers& computers)> stop_at_upload;
    std::string status, task_status;
  };
  const Case cases[] = {
      {"the store cannot take the content",
       [](TwoComputers& computers) -> std::function<void()> {
         std::string digest = settings::bytes_sha256("书房新建的\n");
         fs::path stored = computers.copy() / "objects" / digest.substr(0, 2) / digest;
         computers.first.write(stored / "占位.md", "占位\n");
         return [stored] { fs::remove_all(stored); };
       },
       "error", "error"},
      {"the file changes while it is sent",
       [](TwoComputers& computers) -> std::function<void()> {
         computers.first.control({{"editDuringSync", {{"新.md", "书房新建的\n"}}}});
         computers.first.write(computers.here / "新.md", "书房新建的草稿\n");
         return [] {};
       },
       "idle", "retrying"},
  };
  struct Change {
    std::string name;
    void (*change)(TwoComputers& computers);
    std::map<std::string, std::string> after;
  };
  const Change changes[] = {
      {"the user deletes a file that arrived",
       [](TwoComputers& computers) { fs::remove(computers.here / "newB.md"); },
       {{"k1.md", "笔记本改的\n"}, {"计划.md", "初稿\n"}, {"新.md", "书房新建的\n"}}},
      {"the user edits a file that arrived",
       [](TwoComputers& computers) {
         computers.first.write(computers.here / "k1.md", "书房又改的\n");
       },
       {{"k1.md", "书房又改的\n"},
        {"newB.md", "笔记本新建的\n"},
        {"计划.md", "初稿\n"},
        {"新.md", "书房新建的\n"}}},
  };
  for (const auto& [name, stop_at_upload, status, task_status] : cases)
    for (const auto& [change_name, change, after] : changes) {
      SCOPED_TRACE(name + ", " + change_name);
      TwoComputers computers({{"k1.md", "原稿\n"}, {"计划.md", "初稿\n"}});
      computers.one->ok("updateLibrary",
                        json::array({computers.library, {{"allowDeletes", true}}}));
      computers.two->ok("updateLibrary",
                        json::array({computers.their_library, {{"allowDeletes", true}}}));
      ASSERT_EQ(computers.sync_there()["status"], "idle");
      computers.second.write(computers.there / "newB.md", "笔记本新建的\n");
      computers.second.write(computers.there / "k1.md", "笔记本改的\n");
      ASSERT_EQ(computers.sync_there()["status"], "idle");

      computers.first.write(computers.here / "新.md", "书房新建的\n");
      auto end_fault = stop_at_upload(computers);
      json stopped = computers.sync_here();
      EXPECT_EQ(stopped["status"], status) << stopped["lastError"];
      EXPECT_EQ(stopped["backupTask"]["status"], task_status);
      EXPECT_EQ(text_of(computers.here / "newB.md"), "笔记本新建的\n");
      EXPECT_EQ(text_of(computers.here / "k1.md"), "笔记本改的\n");

      end_fault();
      change(computers);
      for (int round = 0; round < 2; ++round) {
        json ours = computers.sync_here();
        EXPECT_EQ(ours["status"], "idle") << ours["lastError"];
        json theirs = computers.sync_there();
        EXPECT_EQ(theirs["status"], "idle") << theirs["lastError"];
      }
      EXPECT_EQ(contents(computers.here), after);
      EXPECT_EQ(contents(computers.there), after);
    }
}

// A file replaced by a folder of the same name, or a folder by a file, on one computer reaches
// the other; no set ever lists the path as both.
TEST(MemoryStandinSyncRaces, APathThatChangesKindReachesTheOtherComputer) {
  struct Case {
    std::string name;
    std::map<std::string, std::string> library;
    void (*change)(const Volume& volume, const fs::path& folder);
    std::map<std::string, std::string> after;
  };
  const Case cases[] = {
      {"a file replaced by a folder",
       {{"x", "文件\n"}, {"甲.md", "甲\n"}, {"乙.md", "乙\n"}},
       [](const Volume& volume, const fs::path& folder) {
         fs::remove(folder / "x");
         volume.write(folder / "x/new.md", "文件夹里的\n");
       },
       {{"x/new.md", "文件夹里的\n"}, {"甲.md", "甲\n"}, {"乙.md", "乙\n"}}},
      {"a folder replaced by a file",
       {{"x/a.md", "一\n"},
        {"x/sub/b.md", "二\n"},
        {"甲.md", "甲\n"},
        {"乙.md", "乙\n"},
        {"丙.md", "丙\n"}},
       [](const Volume& volume, const fs::path& folder) {
         fs::remove_all(folder / "x");
         volume.write(folder / "x", "文件\n");
       },
       {{"x", "文件\n"}, {"甲.md", "甲\n"}, {"乙.md", "乙\n"}, {"丙.md", "丙\n"}}},
  };
  for (const auto& [name, library, change, after] : cases) {
    SCOPED_TRACE(name);
    TwoComputers computers(library);
    computers.sync_there();
    change(computers.first, computers.here);
    json ours = computers.sync_here();
    EXPECT_EQ(ours["status"], "idle") << ours["lastError"];
    json theirs = computers.sync_there();
    EXPECT_EQ(theirs["status"], "idle") << theirs["lastError"];
    EXPECT_EQ(contents(computers.there), after);
    // And back, from the other computer.
    if (name == "a file replaced by a folder") {
      fs::remove_all(computers.there / "x");
      computers.second.write(computers.there / "x", "又是文件\n");
      EXPECT_EQ(computers.sync_there()["status"], "idle");
      EXPECT_EQ(computers.sync_here()["status"], "idle");
      EXPECT_EQ(text_of(computers.here / "x"), "又是文件\n");
    }
    for (const auto& set : computers.sets()) EXPECT_EQ(listed_as_both(set), "");
  }
}

// The other computer replaced a file by a folder while this computer's user changed the file:
// the change is not deleted; the user is asked, and keeping it brings the other computer's
// folder beside it under a conflict copy's name.
TEST(MemoryStandinSyncRaces, AFileChangedHereWhereTheOtherComputerMadeAFolderIsAsked) {
  TwoComputers computers({{"x", "文件\n"}, {"甲.md", "甲\n"}, {"乙.md", "乙\n"}});
  computers.sync_there();
  fs::remove(computers.there / "x");
  computers.second.write(computers.there / "x/new.md", "文件夹里的\n");
  ASSERT_EQ(computers.sync_there()["status"], "idle");
  computers.first.write(computers.here / "x", "书房改的\n");

  json ours = computers.sync_here();
  EXPECT_EQ(ours["status"], "conflict");
  EXPECT_EQ(text_of(computers.here / "x"), "书房改的\n");
  EXPECT_EQ(conflict_paths(*computers.one, computers.library), std::vector<std::string>{"x"});

  computers.one->ok("resolve", json::array({computers.library, "x", "local"}));
  EXPECT_EQ(library_named(computers.one->ok("snapshot"), computers.library)["status"], "idle");
  auto mine = contents(computers.here);
  EXPECT_EQ(mine["x"], "书房改的\n");
  std::string copy;
  for (const auto& [path, text] : mine)
    if (path.starts_with("x (冲突副本 笔记本 ") && path.ends_with("/new.md")) copy = path;
  EXPECT_FALSE(copy.empty());
  EXPECT_EQ(computers.sync_there()["status"], "idle");
  EXPECT_EQ(contents(computers.there), mine);
  for (const auto& set : computers.sets()) EXPECT_EQ(listed_as_both(set), "");
}

// The mirror: this computer replaced the file by a folder while the other computer changed the
// file. Keeping this computer's folder does not drop the other computer's change: it arrives
// beside the folder under a conflict copy's name, on both computers.
TEST(MemoryStandinSyncRaces, AFolderMadeHereWhereTheOtherComputerChangedTheFileKeepsBoth) {
  TwoComputers computers({{"x", "文件\n"}, {"甲.md", "甲\n"}, {"乙.md", "乙\n"}});
  computers.sync_there();
  computers.second.write(computers.there / "x", "笔记本改的\n");
  ASSERT_EQ(computers.sync_there()["status"], "idle");
  fs::remove(computers.here / "x");
  computers.first.write(computers.here / "x/new.md", "文件夹里的\n");

  EXPECT_EQ(computers.sync_here()["status"], "conflict");
  EXPECT_EQ(conflict_paths(*computers.one, computers.library), std::vector<std::string>{"x"});
  computers.one->ok("resolve", json::array({computers.library, "x", "local"}));
  EXPECT_EQ(library_named(computers.one->ok("snapshot"), computers.library)["status"], "idle");
  auto mine = contents(computers.here);
  EXPECT_EQ(mine["x/new.md"], "文件夹里的\n");
  std::string copy;
  for (const auto& [path, text] : mine)
    if (path.starts_with("x (冲突副本 笔记本 ") && text == "笔记本改的\n") copy = path;
  EXPECT_FALSE(copy.empty()) << ::testing::PrintToString(mine);
  EXPECT_EQ(computers.sync_there()["status"], "idle");
  EXPECT_EQ(contents(computers.there), mine);
  for (const auto& set : computers.sets()) EXPECT_EQ(listed_as_both(set), "");
}

// A file from the other computer arrives where this computer has a folder that holds files of the
// user's that take no part in the synchronisation (hidden, or excluded here): the other computer
// replaced the agreed folder by the file, or made the file new. The folder and those files stay;
// the file arrives beside it under a conflict copy's name, and the run says so and carries out
// the rest. Both computers then hold the same files, and later changes keep arriving.
TEST(MemoryStandinSyncRaces, AFileWhereThisComputerKeepsAFolderOfUnsyncedFilesArrivesAsACopy) {
  struct Unsynced {
    std::string name;
    std::string path;  // inside the folder
    json excludes;
  };
  const Unsynced unsynced_files[] = {{"a hidden file", ".keep", json::array()},
                                     {"an excluded file", "node_modules/x.js", {"node_modules"}}};
  struct Origin {
    std::string name;
    bool agreed_as_folder;
  };
  const Origin origins[] = {{"the other computer replaced the agreed folder by a file", true},
                            {"the other computer made the file new", false}};
  for (const auto& [unsynced_name, inside, excludes] : unsynced_files)
    for (const auto& [origin, agreed_as_folder] : origins) {
      SCOPED_TRACE(unsynced_name + ", " + origin);
      std::map<std::string, std::string> library = kLibrary;
      if (agreed_as_folder) library["d/a.md"] = "一\n";
      TwoComputers computers(library);
      computers.two->ok("updateLibrary",
                        json::array({computers.their_library, {{"excludes", excludes}}}));
      computers.second.write(computers.there / "d" / inside, "本机自己的\n");
      ASSERT_EQ(computers.sync_there()["status"], "idle");
      fs::remove_all(computers.here / "d");
      computers.first.write(computers.here / "d", "文件\n");
      ASSERT_EQ(computers.sync_here()["status"], "idle");
      json before = library_named(computers.two->ok("snapshot"), computers.their_library);

      json theirs = computers.sync_there();
      EXPECT_EQ(text_of(computers.there / "d" / inside), "本机自己的\n");
      std::string copy;
      for (const auto& [path, text] : contents(computers.there))
        if (path.starts_with("d (冲突副本 书房 ")) copy = path;
      ASSERT_FALSE(copy.empty()) << theirs;
      EXPECT_EQ(text_of(computers.there / copy), "文件\n");
      EXPECT_EQ(theirs["status"], "error");
      EXPECT_EQ(
          theirs["lastError"],
          "本轮有 1 个文件没有放到原位置，其余内容已同步：另一台电脑同步来的文件 d 已另存为 " +
              copy +
              "：本机的 d 是文件夹，里面的文件（包括不参与同步的隐藏或排除的文件）都已保留。");
      EXPECT_EQ(theirs["backupTask"]["lastSuccessAt"], before["backupTask"]["lastSuccessAt"]);
      EXPECT_EQ(conflict_paths(*computers.two, computers.their_library),
                std::vector<std::string>{});

      // Settled: the copy is agreed under its own name, so the user's edit of it goes up with
      // nothing asked; the next runs neither ask nor copy again, and both computers hold the
      // same files; what either computer changes later arrives.
      computers.second.write(computers.there / copy, "笔记本改了副本\n");
      EXPECT_EQ(computers.sync_there()["status"], "idle");
      EXPECT_EQ(computers.sync_here()["status"], "idle");
      EXPECT_EQ(text_of(computers.here / copy), "笔记本改了副本\n");
      computers.first.write(computers.here / "新.md", "书房新建的\n");
      computers.first.write(computers.here / "甲.md", "书房改了甲\n");
      EXPECT_EQ(computers.sync_here()["status"], "idle");
      theirs = computers.sync_there();
      EXPECT_EQ(theirs["status"], "idle") << theirs["lastError"];
      EXPECT_EQ(text_of(computers.there / "新.md"), "书房新建的\n");
      EXPECT_EQ(text_of(computers.there / "甲.md"), "书房改了甲\n");
      computers.second.write(computers.there / "乙.md", "笔记本改了乙\n");
      EXPECT_EQ(computers.sync_there()["status"], "idle");
      EXPECT_EQ(computers.sync_here()["status"], "idle");
      auto theirs_now = contents(computers.there);
      theirs_now.erase("d/" + inside);
      EXPECT_EQ(contents(computers.here), theirs_now);
      EXPECT_EQ(text_of(computers.there / "d" / inside), "本机自己的\n");
      for (const auto& set : computers.sets()) EXPECT_EQ(listed_as_both(set), "");
    }
}

// Files from the other computer arrive where this computer keeps folders of the user's: an empty
// one, or two that hold only hidden files. Each folder stays, each file arrives beside it, and
// the run's outcome counts them all.
TEST(MemoryStandinSyncRaces, FilesWhereThisComputerKeepsFoldersArriveBesideThem) {
  struct Case {
    std::string name;
    std::vector<std::string> folders;
    std::string hidden;  // the file each folder holds, "" for none
    std::string more;    // how the outcome tells the files past the first
  };
  const Case cases[] = {{"an empty folder", {"d"}, "", ""},
                        {"two folders holding hidden files", {"d", "e"}, ".keep", "（另有 1 个）"}};
  for (const auto& [name, folders, hidden, more] : cases) {
    SCOPED_TRACE(name);
    TwoComputers computers(kLibrary);
    for (const auto& folder : folders)
      if (hidden.empty())
        fs::create_directories(computers.there / folder);
      else
        computers.second.write(computers.there / folder / hidden, "本机自己的\n");
    ASSERT_EQ(computers.sync_there()["status"], "idle");
    for (const auto& folder : folders) computers.first.write(computers.here / folder, folder);
    ASSERT_EQ(computers.sync_here()["status"], "idle");

    json theirs = computers.sync_there();
    std::map<std::string, std::string> copies;
    for (const auto& [path, text] : contents(computers.there))
      for (const auto& folder : folders)
        if (path.starts_with(folder + " (冲突副本 书房 ") && text == folder) copies[folder] = path;
    for (const auto& folder : folders) {
      EXPECT_TRUE(fs::is_directory(computers.there / folder)) << folder;
      EXPECT_TRUE(copies.contains(folder)) << folder;
    }
    ASSERT_EQ(copies.size(), folders.size());
    EXPECT_EQ(theirs["status"], "error");
    EXPECT_EQ(theirs["lastError"],
              "本轮有 " + std::to_string(folders.size()) +
                  " 个文件没有放到原位置，其余内容已同步：另一台电脑同步来的文件 d 已另存为 " +
                  copies["d"] +
                  "：本机的 d 是文件夹，里面的文件（包括不参与同步的隐藏或排除的文件）都已保留。" +
                  more);
  }
}

// A killed run's temporaries, in the library's folder and in the shared copy, are removed by
// the next run once nothing can still be writing them; a temporary written a moment ago, and
// every file of the user's that only looks like one, stay.
TEST(MemoryStandinSyncRaces, TemporariesLeftByAKilledRunAreRemovedByTheNext) {
  TwoComputers computers(kLibrary);
  auto old = [](const fs::path& path) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - 2h);
    return path;
  };
  std::vector<fs::path> stale = {
      old(computers.first.write(computers.here / ".recallory-tmp-Ab12Cd", "半个文件")),
      old(computers.first.write(computers.here / "docs/.recallory-tmp-zZ09xy", "半个文件")),
      old(computers.first.write(computers.copy() / "objects/ab/.recallory-tmp-Qq11Ww", "半个")),
      old(computers.first.write(computers.copy() / "sets/.recallory-tmp-Rr22Tt", "{")),
      old(computers.first.write(computers.copy() / ".recallory-tmp-Ss33Uu", "{")),
  };
  std::vector<fs::path> kept = {
      computers.first.write(computers.here / ".recallory-tmp-Now123", "正在写的"),
      old(computers.first.write(computers.here / ".recallory-tmp-abc", "用户的")),
      old(computers.first.write(computers.here / ".recallory-tmp-abcdefg", "用户的")),
      old(computers.first.write(computers.here / ".recallory-tmp-ab-def", "用户的")),
      old(computers.first.write(computers.here / "recallory-tmp-abcdef", "用户的")),
      old(computers.first.write(computers.here / ".recallory-tmp-abcdef.md", "用户的")),
      old(computers.first.write(computers.here / "docs/.Recallory-tmp-abcdef", "用户的")),
      old(computers.first.write(computers.here / ".recallory-tmp-Dir123/a.md", "用户的")),
  };
  fs::create_symlink(computers.here / "甲.md", computers.here / ".recallory-tmp-Lnk123");
  // What a link to a folder leads to is not the library's: an old temporary there stays.
  kept.push_back(
      old(computers.first.write(computers.first.root() / "外面/.recallory-tmp-Out123", "别处的")));
  fs::create_directory_symlink(computers.first.root() / "外面", computers.here / "外链");

  EXPECT_EQ(computers.sync_here()["status"], "idle");
  for (const auto& path : stale) EXPECT_FALSE(fs::exists(path)) << path;
  for (const auto& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
  EXPECT_TRUE(fs::is_symlink(computers.here / ".recallory-tmp-Lnk123"));
  for (const auto& [path, text] : kLibrary) EXPECT_EQ(text_of(computers.here / path), text);
}

}  // namespace
}  // namespace memory_standin::testing
