// Two computers' runs that crossed: both made a set from the same one, or the newest set was
// damaged and written over; and computers behind a chain of sets of which one cannot be read or
// was removed. Each computer then merges from the state both share, so each side's changes
// travel, only a path changed on both sides is asked, and the questions tell the truth about
// which side changed what.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "clock_text.h"
#include "library_copies.h"
#include "two_computers.h"

namespace memory_standin::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::map<std::string, std::string> kShared = {
    {"g1.md", "原稿一\n"}, {"g2.md", "原稿二\n"}, {"both.md", "原稿\n"}, {"del.md", "要删的\n"}};

// How a user answers every question of the conflicts page.
enum class Answer {
  // As the badges say: this computer's version where it is marked as changed here, the other
  // side's otherwise.
  ByTheBadges,
  // "使用本地内容" on every row, as the stop message advises.
  AllLocal,
};

std::string answer_name(Answer answer) {
  return answer == Answer::ByTheBadges ? "by the badges" : "all local";
}

json conflicts_of(SettingsService& service, const std::string& library) {
  return service.ok("conflicts", json::array({library}))["conflicts"];
}

// The conflicts as path to row.
std::map<std::string, json> rows_of(SettingsService& service, const std::string& library) {
  std::map<std::string, json> rows;
  for (const auto& conflict : conflicts_of(service, library)) rows[conflict["path"]] = conflict;
  return rows;
}

// The row's version from the other side, null when it offers none.
json other_side(const json& row) {
  for (const auto& version : row["versions"])
    if (version["kind"].get<std::string>().starts_with("remote")) return version;
  return nullptr;
}

void answer_all(SettingsService& service, const std::string& library, Answer answer) {
  for (const auto& row : conflicts_of(service, library)) {
    json theirs = other_side(row);
    bool keep_local = answer == Answer::AllLocal || row["localChanged"] || theirs.is_null();
    service.ok("resolve",
               json::array({library, row["path"],
                            keep_local ? "local" : theirs["revisionId"].get<std::string>()}));
  }
}

json set_at(const fs::path& file) {
  return json::parse(text_of(file));
}

// Both computers synchronised and deleting what the other deletes.
struct Crossing : TwoComputers {
  Crossing() : TwoComputers(kShared) {
    one->ok("updateLibrary", json::array({library, {{"allowDeletes", true}}}));
    two->ok("updateLibrary", json::array({their_library, {{"allowDeletes", true}}}));
    EXPECT_EQ(sync_there()["status"], "idle");
    EXPECT_EQ(contents(there), kShared);
  }
};

// Both computers' runs start from the same set, the second computer's set placed newest; answers
// that set.
json make_a_fork(Crossing& computers) {
  auto copy = computers.copy();
  auto before = set_files(copy);
  EXPECT_EQ(computers.sync_here()["status"], "idle");
  fs::path ours = new_set(before, set_files(copy));
  json our_set = set_at(ours);
  our_set["createdAt"] = iso_time(*parse_iso_time(our_set["createdAt"].get<std::string>()) - 30min);
  fs::rename(ours, copy / "aside");
  EXPECT_EQ(computers.sync_there()["status"], "idle");
  json their_set = set_at(new_set(before, set_files(copy)));
  fs::remove(copy / "aside");
  std::ofstream(ours) << our_set.dump();
  return their_set;
}

TEST(MemoryStandinCrossedRuns, AfterAForkEachSideMergesFromTheSetBothStartedFrom) {
  for (Answer answer : {Answer::ByTheBadges, Answer::AllLocal}) {
    SCOPED_TRACE(answer_name(answer));
    Crossing computers;
    auto& one = *computers.one;
    auto copy = computers.copy();
    computers.first.write(computers.here / "g1.md", "书房改的一\n");
    computers.first.write(computers.here / "onlyA.md", "书房新写的\n");
    computers.first.write(computers.here / "both.md", "书房的\n");
    computers.second.write(computers.there / "g2.md", "笔记本改的二\n");
    computers.second.write(computers.there / "onlyB.md", "笔记本新写的\n");
    computers.second.write(computers.there / "both.md", "笔记本的\n");
    fs::remove(computers.there / "del.md");

    json their_set = make_a_fork(computers);

    // Only what changed on both sides since then is asked, and the other side's deletion as
    // that side made it; the first computer's own new file and edit are its own.
    json record = computers.sync_here();
    EXPECT_EQ(record["status"], "conflict");
    auto rows = rows_of(one, computers.library);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows["both.md"]["localChanged"], true);
    EXPECT_EQ(other_side(rows["both.md"])["kind"], "remote");
    EXPECT_EQ(rows["del.md"]["localChanged"], false);
    EXPECT_EQ(other_side(rows["del.md"])["kind"], "remote-deleted");
    EXPECT_EQ(other_side(rows["del.md"])["deviceId"], "笔记本");
    EXPECT_EQ(other_side(rows["del.md"])["createdAt"], their_set["createdAt"]);
    EXPECT_EQ(text_of(computers.here / "onlyA.md"), "书房新写的\n");

    answer_all(one, computers.library, answer);
    EXPECT_EQ(computers.sync_here()["status"], "idle");
    EXPECT_EQ(computers.sync_there()["status"], "idle");
    std::map<std::string, std::string> merged = {{"g1.md", "书房改的一\n"},
                                                 {"g2.md", "笔记本改的二\n"},
                                                 {"both.md", "书房的\n"},
                                                 {"onlyA.md", "书房新写的\n"},
                                                 {"onlyB.md", "笔记本新写的\n"}};
    if (answer == Answer::AllLocal) merged["del.md"] = "要删的\n";
    EXPECT_EQ(contents(computers.here), merged);
    EXPECT_EQ(contents(computers.there), merged);
  }
}

// The other computer's deletion is dated by the set that made it: neither by an earlier set that
// still held the file nor by a later one.
TEST(MemoryStandinCrossedRuns, TheOtherSidesDeletionIsDatedByTheSetThatMadeIt) {
  Crossing computers;
  auto& one = *computers.one;
  auto copy = computers.copy();
  computers.first.write(computers.here / "g1.md", "书房改的一\n");
  computers.second.write(computers.there / "g2.md", "笔记本改的二\n");
  make_a_fork(computers);
  auto before = set_files(copy);
  fs::remove(computers.there / "del.md");
  EXPECT_EQ(computers.sync_there()["status"], "idle");
  json removing = set_at(new_set(before, set_files(copy)));
  before = set_files(copy);
  computers.second.write(computers.there / "g2.md", "笔记本又改的二\n");
  EXPECT_EQ(computers.sync_there()["status"], "idle");
  json later = set_at(new_set(before, set_files(copy)));
  ASSERT_NE(later["createdAt"], removing["createdAt"]);

  EXPECT_EQ(computers.sync_here()["status"], "conflict");
  auto rows = rows_of(one, computers.library);
  ASSERT_TRUE(rows.contains("del.md"));
  EXPECT_EQ(other_side(rows["del.md"])["kind"], "remote-deleted");
  EXPECT_EQ(other_side(rows["del.md"])["createdAt"], removing["createdAt"]);
}

TEST(MemoryStandinCrossedRuns, ASetWrittenOverADamagedNewestOneMergesFromWhatItHolds) {
  for (Answer answer : {Answer::ByTheBadges, Answer::AllLocal}) {
    SCOPED_TRACE(answer_name(answer));
    Crossing computers;
    auto& one = *computers.one;
    auto& two = *computers.two;
    auto copy = computers.copy();
    auto before = set_files(copy);
    computers.second.write(computers.there / "nb.md", "笔记本新写的\n");
    computers.second.write(computers.there / "g1.md", "笔记本改的一\n");
    EXPECT_EQ(computers.sync_there()["status"], "idle");
    fs::path damaged = new_set(before, set_files(copy));
    std::string damaged_id = damaged.stem();
    std::string text = text_of(damaged);
    std::ofstream(damaged, std::ios::trunc) << text.substr(0, text.size() / 2);

    computers.first.write(computers.here / "g2.md", "书房改的二\n");
    computers.first.write(computers.here / "na.md", "书房新写的\n");
    fs::remove(computers.here / "del.md");
    json record = computers.sync_here();
    EXPECT_EQ(record["status"], "conflict");
    EXPECT_EQ(record["lastError"],
              "云端资料库的最新状态 " + damaged_id +
                  " 已损坏，无法读取，本轮同步已停止，没有删除任何文件。请在冲突处理中选择要保留的"
                  "内容，「使用本地内容」会从本机重新上传。");
    // No question offers a deletion the other computer did not make.
    for (const auto& [path, row] : rows_of(one, computers.library)) {
      SCOPED_TRACE(path);
      json theirs = other_side(row);
      EXPECT_TRUE(theirs.is_null() || theirs["kind"] == "remote");
      EXPECT_EQ(row["localChanged"], path == "g2.md" || path == "na.md" || path == "del.md");
    }
    answer_all(one, computers.library, answer);
    EXPECT_EQ(computers.sync_here()["status"], "idle");

    // The computer whose set was damaged still knows what it held: its new file and edit go
    // out, the other's edit comes in, and the other's deletion is asked, naming the damage.
    record = computers.sync_there();
    EXPECT_EQ(record["status"], "conflict");
    EXPECT_EQ(record["lastError"],
              "云端资料库上次同步时的状态 " + damaged_id +
                  " 已损坏，无法读取，本轮同步已停止，没有删除任何文件。请在冲突处理中选择要保留的"
                  "内容，「使用本地内容」会从本机重新上传。");
    auto rows = rows_of(two, computers.their_library);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows["del.md"]["localChanged"], false);
    EXPECT_EQ(other_side(rows["del.md"])["deviceId"], "书房");
    answer_all(two, computers.their_library, answer);
    EXPECT_EQ(computers.sync_there()["status"], "idle");
    EXPECT_EQ(computers.sync_here()["status"], "idle");
    std::map<std::string, std::string> merged = {{"g1.md", "笔记本改的一\n"},
                                                 {"g2.md", "书房改的二\n"},
                                                 {"both.md", "原稿\n"},
                                                 {"na.md", "书房新写的\n"},
                                                 {"nb.md", "笔记本新写的\n"}};
    if (answer == Answer::AllLocal) merged["del.md"] = "要删的\n";
    EXPECT_EQ(contents(computers.here), merged);
    EXPECT_EQ(contents(computers.there), merged);
  }
}

// After a fork whose newest set, this computer's, is damaged, the set this computer writes over it
// comes after it even from a clock half an hour behind: the other computer merges it and gets
// this computer's edit.
TEST(MemoryStandinCrossedRuns, ASetWrittenOverADamagedSetKeepsItsPlaceAfterItWhateverTheClock) {
  Crossing computers;
  auto copy = computers.copy();
  computers.first.write(computers.here / "g1.md", "书房改的一\n");
  computers.second.write(computers.there / "g2.md", "笔记本改的二\n");
  // A fork whose newest set is this computer's: the other computer's run goes first.
  auto before = set_files(copy);
  EXPECT_EQ(computers.sync_there()["status"], "idle");
  fs::path theirs = new_set(before, set_files(copy));
  fs::rename(theirs, copy / "aside");
  EXPECT_EQ(computers.sync_here()["status"], "idle");
  fs::path ours = new_set(before, set_files(copy));
  fs::rename(copy / "aside", theirs);
  cut_in_half(ours);

  EXPECT_EQ(computers.sync_here()["status"], "conflict");
  before = set_files(copy);
  answer_all(*computers.one, computers.library, Answer::AllLocal);
  fs::path written = new_set(before, set_files(copy));
  json set = set_at(written);
  set["createdAt"] = iso_time(*parse_iso_time(set["createdAt"].get<std::string>()) - 30min);
  std::ofstream(written, std::ios::trunc) << set.dump();

  json record = computers.sync_there();
  EXPECT_EQ(record["status"], "idle") << record["lastError"];
  EXPECT_EQ(text_of(computers.there / "g1.md"), "书房改的一\n");
  EXPECT_EQ(computers.sync_here()["status"], "idle");
  EXPECT_EQ(text_of(computers.here / "g2.md"), "笔记本改的二\n");
  EXPECT_EQ(contents(computers.here), contents(computers.there));
}

// Both computers changed files while the library's copy was removed (whole, or only its marker).
// Nothing is shared there any more, so the first computer is asked about everything; the set its
// answer writes is made from the one it had agreed on, so the second merges from that one.
TEST(MemoryStandinCrossedRuns, AfterTheCopyWasRemovedTheSetWrittenAgainIsMadeFromTheAgreedOne) {
  const std::pair<const char*, void (*)(const fs::path&)> removals[] = {
      {"the copy", [](const fs::path& copy) { fs::remove_all(copy); }},
      {"its marker", [](const fs::path& copy) { fs::remove(copy / "library.json"); }},
  };
  for (auto [name, remove] : removals) {
    SCOPED_TRACE(name);
    Crossing computers;
    computers.first.write(computers.here / "g1.md", "书房改的一\n");
    computers.first.write(computers.here / "na.md", "书房新写的\n");
    fs::remove(computers.here / "del.md");
    computers.second.write(computers.there / "g2.md", "笔记本改的二\n");
    computers.second.write(computers.there / "nb.md", "笔记本新写的\n");
    remove(computers.copy());

    EXPECT_EQ(computers.sync_here()["status"], "conflict");
    answer_all(*computers.one, computers.library, Answer::AllLocal);
    json theirs = computers.sync_there();
    EXPECT_EQ(theirs["status"], "idle") << theirs["lastError"];
    EXPECT_EQ(computers.sync_here()["status"], "idle");
    std::map<std::string, std::string> merged = {{"g1.md", "书房改的一\n"},
                                                 {"g2.md", "笔记本改的二\n"},
                                                 {"both.md", "原稿\n"},
                                                 {"na.md", "书房新写的\n"},
                                                 {"nb.md", "笔记本新写的\n"}};
    EXPECT_EQ(contents(computers.here), merged);
    EXPECT_EQ(contents(computers.there), merged);
  }
}

// The other computer replaced a folder by a file while the runs crossed; keeping this computer's
// folder, as it is asked, brings the other computer's file beside it, never deletes it.
TEST(MemoryStandinCrossedRuns, AFileThatReplacedAFolderInAForkIsKeptBesideTheFolderKeptHere) {
  Crossing computers;
  computers.first.write(computers.here / "d/x.md", "x\n");
  computers.first.write(computers.here / "d/y.md", "y\n");
  EXPECT_EQ(computers.sync_here()["status"], "idle");
  EXPECT_EQ(computers.sync_there()["status"], "idle");
  fs::remove_all(computers.there / "d");
  computers.second.write(computers.there / "d", "笔记本的文件d\n");
  computers.first.write(computers.here / "g1.md", "书房改的一\n");
  make_a_fork(computers);

  EXPECT_EQ(computers.sync_here()["status"], "conflict");
  for (int round = 0; round < 3 && !conflicts_of(*computers.one, computers.library).empty();
       ++round)
    answer_all(*computers.one, computers.library, Answer::AllLocal);
  EXPECT_EQ(computers.sync_here()["status"], "idle");
  EXPECT_EQ(computers.sync_there()["status"], "idle");
  auto mine = contents(computers.here);
  EXPECT_EQ(mine["d/x.md"], "x\n");
  std::string copy;
  for (const auto& [path, text] : mine)
    if (path.starts_with("d (冲突副本 笔记本 ") && text == "笔记本的文件d\n") copy = path;
  EXPECT_FALSE(copy.empty()) << ::testing::PrintToString(mine);
  EXPECT_EQ(mine["g1.md"], "书房改的一\n");
  EXPECT_EQ(contents(computers.there), mine);
}

// g0.md to g9.md, each with its own text.
std::map<std::string, std::string> ten_files() {
  std::map<std::string, std::string> files;
  for (int i = 0; i < 10; ++i)
    files["g" + std::to_string(i) + ".md"] = "原稿" + std::to_string(i) + "\n";
  return files;
}

// Three computers agreed on ten files, each deleting what the others delete.
struct ChainOfThree : ThreeComputers {
  ChainOfThree() : ThreeComputers(ten_files()) {
    one->ok("updateLibrary", json::array({library, {{"allowDeletes", true}}}));
    two->ok("updateLibrary", json::array({their_library, {{"allowDeletes", true}}}));
    three->ok("updateLibrary", json::array({third_library, {{"allowDeletes", true}}}));
    EXPECT_EQ(sync_there()["status"], "idle");
    EXPECT_EQ(sync_elsewhere()["status"], "idle");
    EXPECT_EQ(contents(elsewhere), ten_files());
  }

  // The first computer edits a file and synchronises; answers the set it wrote.
  fs::path edit_here(const std::string& path, const std::string& text) {
    auto before = set_files(copy());
    first.write(here / path, text);
    EXPECT_EQ(sync_here()["status"], "idle");
    return new_set(before, set_files(copy()));
  }

  // Every computer synchronises twice in turn, so every change reaches all three, which then
  // hold the same.
  void settle() {
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(sync_here()["status"], "idle");
      EXPECT_EQ(sync_there()["status"], "idle");
      EXPECT_EQ(sync_elsewhere()["status"], "idle");
    }
    EXPECT_EQ(contents(here), contents(there));
    EXPECT_EQ(contents(elsewhere), contents(there));
  }
};

// What neither computer behind may take for its own change: the others' edits and deletion.
void expect_no_false_badge(SettingsService& service, const std::string& library,
                           const std::set<std::string>& not_changed_here) {
  for (const auto& [path, row] : rows_of(service, library)) {
    SCOPED_TRACE(path);
    if (not_changed_here.contains(path)) EXPECT_EQ(row["localChanged"], false);
  }
}

// A set in the middle of the chain is cut to half its length: the second computer agreed on
// the set before it, or on that set itself, and the third is still on the first set. Each finds
// the newest set it shares with the others past the damaged one: the second is asked about the
// one file both it and the first changed, the third about nothing, and no answer takes back
// another computer's edit or deletion.
TEST(MemoryStandinCrossedRuns, ASetThatCannotBeReadInTheMiddleOfTheChainHidesNothingShared) {
  for (bool agreed_on_the_damaged_one : {false, true}) {
    for (Answer answer : {Answer::ByTheBadges, Answer::AllLocal}) {
      SCOPED_TRACE(agreed_on_the_damaged_one ? "agreed on the damaged set" : "agreed before it");
      SCOPED_TRACE(answer_name(answer));
      ChainOfThree computers;
      computers.edit_here("g1.md", "书房改的一\n");
      EXPECT_EQ(computers.sync_there()["status"], "idle");
      fs::path damaged = computers.edit_here("g2.md", "书房改的二\n");
      if (agreed_on_the_damaged_one) EXPECT_EQ(computers.sync_there()["status"], "idle");
      computers.edit_here("g3.md", "书房改的三\n");
      cut_in_half(damaged);

      computers.second.write(computers.there / "g5.md", "笔记本改的五\n");
      computers.second.write(computers.there / "g3.md", "笔记本改的三\n");
      computers.second.write(computers.there / "newB.md", "笔记本新写的\n");
      fs::remove(computers.there / "g7.md");
      computers.third.write(computers.elsewhere / "g6.md", "客厅改的六\n");
      computers.third.write(computers.elsewhere / "newC.md", "客厅新写的\n");

      auto& two = *computers.two;
      EXPECT_EQ(computers.sync_there()["status"], "conflict");
      auto rows = rows_of(two, computers.their_library);
      ASSERT_EQ(rows.size(), 1u) << ::testing::PrintToString(
          conflict_paths(two, computers.their_library));
      EXPECT_EQ(rows["g3.md"]["localChanged"], true);
      EXPECT_EQ(other_side(rows["g3.md"])["kind"], "remote");
      EXPECT_EQ(other_side(rows["g3.md"])["deviceId"], "书房");
      answer_all(two, computers.their_library, answer);
      EXPECT_EQ(computers.sync_there()["status"], "idle");

      auto& three = *computers.three;
      json record = computers.sync_elsewhere();
      expect_no_false_badge(three, computers.third_library, {"g1.md", "g3.md", "g5.md", "g7.md"});
      EXPECT_EQ(record["status"], "idle") << record["lastError"];
      answer_all(three, computers.third_library, answer);

      computers.settle();
      auto expected = ten_files();
      expected.erase("g7.md");
      for (const auto& [path, text] :
           std::map<std::string, std::string>{{"g1.md", "书房改的一\n"},
                                              {"g2.md", "书房改的二\n"},
                                              {"g3.md", "笔记本改的三\n"},
                                              {"g5.md", "笔记本改的五\n"},
                                              {"g6.md", "客厅改的六\n"},
                                              {"newB.md", "笔记本新写的\n"},
                                              {"newC.md", "客厅新写的\n"}})
        expected[path] = text;
      EXPECT_EQ(contents(computers.elsewhere), expected);
    }
  }
}

// Two sets in a row cut short in the middle of the chain: the older of them was made into a set
// that cannot be read either, yet a readable set's recorded chain holds it, so it is no damaged
// newest set. The computers behind merge past both with nothing asked, and nothing goes back.
TEST(MemoryStandinCrossedRuns, TwoSetsInARowThatCannotBeReadAreNotTakenForTheNewest) {
  ChainOfThree computers;
  computers.edit_here("g1.md", "书房改的一\n");
  EXPECT_EQ(computers.sync_there()["status"], "idle");
  fs::path first_damaged = computers.edit_here("g2.md", "书房改的二\n");
  fs::path second_damaged = computers.edit_here("g3.md", "书房改的三\n");
  computers.edit_here("g4.md", "书房改的四\n");
  cut_in_half(first_damaged);
  cut_in_half(second_damaged);
  computers.second.write(computers.there / "g5.md", "笔记本改的五\n");
  computers.third.write(computers.elsewhere / "g6.md", "客厅改的六\n");

  json record = computers.sync_there();
  EXPECT_EQ(record["status"], "idle") << record["lastError"];
  record = computers.sync_elsewhere();
  EXPECT_EQ(record["status"], "idle") << record["lastError"];
  computers.settle();
  auto expected = ten_files();
  for (const auto& [path, text] : std::map<std::string, std::string>{{"g1.md", "书房改的一\n"},
                                                                     {"g2.md", "书房改的二\n"},
                                                                     {"g3.md", "书房改的三\n"},
                                                                     {"g4.md", "书房改的四\n"},
                                                                     {"g5.md", "笔记本改的五\n"},
                                                                     {"g6.md", "客厅改的六\n"}})
    expected[path] = text;
  EXPECT_EQ(contents(computers.elsewhere), expected);
}

// The library's copy was removed, and the second computer wrote it again from what it held while
// the third was still on the first set: the set written again descends from the third's, so the
// third takes the first computer's edits that came with it as such.
TEST(MemoryStandinCrossedRuns, ACopyWrittenAgainWhileAComputerWasBehindStillSharesItsSet) {
  ChainOfThree computers;
  computers.edit_here("g1.md", "书房改的一\n");
  EXPECT_EQ(computers.sync_there()["status"], "idle");
  computers.edit_here("g2.md", "书房改的二\n");
  EXPECT_EQ(computers.sync_there()["status"], "idle");
  fs::remove_all(computers.copy());
  computers.second.write(computers.there / "g5.md", "笔记本改的五\n");
  EXPECT_EQ(computers.sync_there()["status"], "conflict");
  answer_all(*computers.two, computers.their_library, Answer::AllLocal);
  EXPECT_EQ(computers.sync_there()["status"], "idle");

  computers.third.write(computers.elsewhere / "g6.md", "客厅改的六\n");
  json record = computers.sync_elsewhere();
  expect_no_false_badge(*computers.three, computers.third_library, {"g1.md", "g2.md", "g5.md"});
  EXPECT_EQ(record["status"], "idle") << record["lastError"];
  answer_all(*computers.three, computers.third_library, Answer::ByTheBadges);

  computers.settle();
  auto expected = ten_files();
  expected["g1.md"] = "书房改的一\n";
  expected["g2.md"] = "书房改的二\n";
  expected["g5.md"] = "笔记本改的五\n";
  expected["g6.md"] = "客厅改的六\n";
  EXPECT_EQ(contents(computers.elsewhere), expected);
}

// A computer 130 sets behind, with the set right after its own and the one after a deletion cut
// short: it still finds its set, is asked only about the file it edited and the other deleted,
// and that deletion is dated by the set that made it. A set's size stays the same as the chain
// grows.
TEST(MemoryStandinCrossedRuns, AComputerFarBehindFindsItsSetPastSetsThatCannotBeRead) {
  Crossing computers;
  auto copy = computers.copy();
  std::vector<fs::path> written;
  for (int i = 1; i <= 130; ++i) {
    auto before = set_files(copy);
    computers.first.write(computers.here / "g1.md", "第 " + std::to_string(i) + " 版\n");
    if (i == 60) fs::remove(computers.here / "del.md");
    EXPECT_EQ(computers.sync_here()["status"], "idle");
    written.push_back(new_set(before, set_files(copy)));
  }
  EXPECT_EQ(fs::file_size(written[129]), fs::file_size(written[127]));
  json removing = set_at(written[59]);
  cut_in_half(written[0]);
  cut_in_half(written[60]);

  computers.second.write(computers.there / "g2.md", "笔记本改的二\n");
  computers.second.write(computers.there / "del.md", "笔记本改的删\n");
  EXPECT_EQ(computers.sync_there()["status"], "conflict");
  auto rows = rows_of(*computers.two, computers.their_library);
  ASSERT_EQ(rows.size(), 1u) << ::testing::PrintToString(
      conflict_paths(*computers.two, computers.their_library));
  EXPECT_EQ(rows["del.md"]["localChanged"], true);
  EXPECT_EQ(other_side(rows["del.md"])["kind"], "remote-deleted");
  EXPECT_EQ(other_side(rows["del.md"])["deviceId"], "书房");
  EXPECT_EQ(other_side(rows["del.md"])["createdAt"], removing["createdAt"]);

  answer_all(*computers.two, computers.their_library, Answer::ByTheBadges);
  EXPECT_EQ(computers.sync_there()["status"], "idle");
  EXPECT_EQ(computers.sync_here()["status"], "idle");
  std::map<std::string, std::string> merged = {{"g1.md", "第 130 版\n"},
                                               {"g2.md", "笔记本改的二\n"},
                                               {"both.md", "原稿\n"},
                                               {"del.md", "笔记本改的删\n"}};
  EXPECT_EQ(contents(computers.here), merged);
  EXPECT_EQ(contents(computers.there), merged);
}

// Sets written before sets recorded their writer's chain, one of them cut short: nothing tells
// what lies before it, so the run names that set, touches nothing here and asks about every file
// the other side would replace.
TEST(MemoryStandinCrossedRuns, AWayBackEndingAtASetThatCannotBeReadNamesThatSet) {
  Crossing computers;
  auto copy = computers.copy();
  auto before = set_files(copy);
  computers.first.write(computers.here / "g1.md", "书房改的一\n");
  EXPECT_EQ(computers.sync_here()["status"], "idle");
  fs::path damaged = new_set(before, set_files(copy));
  before = set_files(copy);
  computers.first.write(computers.here / "g2.md", "书房改的二\n");
  EXPECT_EQ(computers.sync_here()["status"], "idle");
  for (const auto& file : {damaged, new_set(before, set_files(copy))}) {
    json set = set_at(file);
    set.erase("chain");
    std::ofstream(file, std::ios::trunc) << set.dump();
  }
  cut_in_half(damaged);

  computers.second.write(computers.there / "both.md", "笔记本的\n");
  auto before_run = contents(computers.there);
  json record = computers.sync_there();
  EXPECT_EQ(record["status"], "conflict");
  EXPECT_EQ(record["lastError"],
            "云端资料库最新状态之前的状态 " + damaged.stem().string() +
                " 已损坏，无法读取，无法确定另一台电脑改过哪些文件，本轮同步已停止，没有删除任何"
                "文件。请在冲突处理中选择要保留的内容，「使用本地内容」会从本机重新上传。");
  EXPECT_EQ(conflict_paths(*computers.two, computers.their_library),
            (std::vector<std::string>{"g1.md", "g2.md"}));
  EXPECT_EQ(contents(computers.there), before_run);

  // Taking the other side's versions settles it: its edits arrive, this computer's goes out.
  for (const auto& row : conflicts_of(*computers.two, computers.their_library))
    computers.two->ok("resolve", json::array({computers.their_library, row["path"],
                                              other_side(row)["revisionId"]}));
  EXPECT_EQ(computers.sync_there()["status"], "idle");
  EXPECT_EQ(computers.sync_here()["status"], "idle");
  std::map<std::string, std::string> merged = {{"g1.md", "书房改的一\n"},
                                               {"g2.md", "书房改的二\n"},
                                               {"both.md", "笔记本的\n"},
                                               {"del.md", "要删的\n"}};
  EXPECT_EQ(contents(computers.here), merged);
  EXPECT_EQ(contents(computers.there), merged);
}

}  // namespace
}  // namespace memory_standin::testing
