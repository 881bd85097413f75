// The files tab against real folders: search over the index, folder listings with the reasons
// a place is kept out of search, reads in windows of lines, and nothing outside the library.

#include <gtest/gtest.h>

#include <fstream>

#include "common/eventually.h"
#include "json_file.h"
#include "service_process.h"

namespace memory_standin::testing {
namespace {

namespace fs = std::filesystem;

// Gives each test a fresh volume and service. SetUp makes one snapshot call before the test body
// writes files.
class MemoryStandinCatalogue : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(service.call("snapshot")); }

  // Asks for 200 lines starting at start. A revision, when given, ties the read to that version.
  // On failure the error text is returned as a JSON string, so callers detect failure with
  // is_string.
  json read(std::string path, int start, std::string revision = {}) {
    json request = {
        {"libraryId", "default"}, {"path", path}, {"startLine", start}, {"lineCount", 200}};
    if (!revision.empty()) request["revision"] = revision;
    Reply reply = service.call("catalogRead", json::array({request}));
    return reply ? *reply.result : json(reply.error.value_or(""));
  }
  // Every listing targets the default library and is expected to succeed.
  json list(json request) {
    request["libraryId"] = "default";
    Reply reply = service.call("catalogList", json::array({request}));
    EXPECT_TRUE(reply) << reply.error.value_or("");
    return reply.result.value_or(json());
  }
  json directory(std::string path, bool hidden = false) {
    Reply reply = service.call("catalogDirectory", json::array({{{"libraryId", "default"},
                                                                 {"path", path},
                                                                 {"showHidden", hidden},
                                                                 {"offset", 0},
                                                                 {"limit", 100}}}));
    EXPECT_TRUE(reply) << reply.error.value_or("");
    return reply.result.value_or(json());
  }
  // Returns null when no entry has that name.
  json entry(const json& listing, std::string_view name) {
    for (const auto& item : listing["entries"])
      if (item["name"] == name) return item;
    return json();
  }

  // volume is declared before service. Members are built in declaration order and destroyed in
  // reverse, so the folder exists before the service starts and outlasts it.
  Volume volume;
  ServiceProcess service{volume};
};

TEST_F(MemoryStandinCatalogue, ReadsALongDocumentInWindowsOfLines) {
  std::string text;
  // 450 lines, each ending in a newline.
  for (int i = 1; i <= 450; ++i) text += "第 " + std::to_string(i) + " 行\n";
  volume.write(volume.brain() / "knowledge/long.md", text);

  struct Window {
    int start, end;
    json next;
  };
  // Windows of 200 lines are 1 to 200, 201 to 400 and 401 to 450. nextLine names the next window's
  // start and is absent or null on the last window.
  for (const auto& window :
       {Window{1, 200, 201}, Window{201, 400, 401}, Window{401, 450, nullptr}}) {
    SCOPED_TRACE(window.start);
    json answer = read("knowledge/long.md", window.start);
    EXPECT_EQ(answer["startLine"], window.start);
    EXPECT_EQ(answer["endLine"], window.end);
    EXPECT_EQ(answer["totalLines"], 450);
    EXPECT_EQ(answer.value("nextLine", json()), window.next);
    EXPECT_TRUE(answer["content"].get<std::string>().starts_with(
        "第 " + std::to_string(window.start) + " 行\n"));
    // The content ends with the window's last line but without its trailing newline.
    EXPECT_TRUE(
        answer["content"].get<std::string>().ends_with("第 " + std::to_string(window.end) + " 行"));
  }
  EXPECT_EQ(read("knowledge/long.md", 451), json("起始行超出文件范围（共 450 行）。"));
}

TEST_F(MemoryStandinCatalogue, AReadOfAnOlderRevisionIsRefusedAndARetryReadsTheNewOne) {
  volume.write(volume.brain() / "docs/plan.md", "# 计划\n\n第一版\n");
  json listed = list({{"query", ""}, {"offset", 0}, {"limit", 30}});
  ASSERT_EQ(listed["total"], 1);
  // The revision comes from the listing, as a page would get it.
  std::string revision = listed["items"][0]["revision"];
  EXPECT_EQ(read("docs/plan.md", 1, revision)["content"], "# 计划\n\n第一版");

  volume.write(volume.brain() / "docs/plan.md", "# 计划\n\n第二版\n");
  // A stale revision is refused, while a read without one returns the new text.
  EXPECT_EQ(read("docs/plan.md", 1, revision), json("文件内容已经变化，请重新读取。"));
  EXPECT_EQ(read("docs/plan.md", 1)["content"], "# 计划\n\n第二版");
}

TEST_F(MemoryStandinCatalogue, NothingOutsideTheLibraryIsReached) {
  volume.write(volume.root() / "outside.md", "机密\n");
  // One link points to a file outside the library and one to the volume's root.
  fs::create_symlink(volume.root() / "outside.md", volume.brain() / "docs/link.md");
  fs::create_symlink(volume.root(), volume.brain() / "docs/up");
  volume.write(volume.brain() / "docs/a.md", "A\n");
  // The paths cover parent escapes, an absolute path, a backslash separator, and links that lead
  // outside.
  const std::string paths[] = {"../../outside.md",         "/etc/hostname", "docs\\link.md",
                               "docs/../../../outside.md", "docs/link.md",  "docs/up/outside.md"};
  for (const auto& path : paths) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(read(path, 1).is_string()) << read(path, 1).dump();
    Reply listing =
        service.call("catalogDirectory", json::array({{{"libraryId", "default"}, {"path", path}}}));
    EXPECT_TRUE(listing.error);
    // Renaming to any of these targets must fail and leave the source in place.
    Reply moved = service.call("fileAction", json::array({"default", "rename", "docs/a.md", path}));
    EXPECT_TRUE(moved.error);
  }
  EXPECT_TRUE(fs::exists(volume.brain() / "docs/a.md"));
  json link = entry(directory("docs"), "link.md");
  // The link is listed as a link, and link is also the reason it is kept out of search.
  EXPECT_EQ(link["kind"], "link");
  EXPECT_EQ(link["reason"], "link");
  EXPECT_TRUE(fs::exists(volume.root() / "outside.md"));
}

TEST_F(MemoryStandinCatalogue, SearchShowsOnlyWhatMayBeSearchedAndSaysWhyTheRestIsNot) {
  auto brain = volume.brain();
  volume.write(brain / "knowledge/索引.md", "# SQLite 索引\n\n索引 索引\n");
  volume.write(brain / "knowledge/other.md", "# 其他\n\n这里也提到索引。\n");
  volume.write(brain / "knowledge/secret.md", "---\nprivate: true\n---\n索引密码\n");
  volume.write(brain / "knowledge/bank.ledger.md", "索引台账\n");
  // The length is passed explicitly so the embedded NUL bytes are kept.
  volume.write(brain / "knowledge/photo.png", std::string("\x89PNG\0\0索引", 10));
  volume.write(brain / "knowledge/.hidden.md", "索引\n");
  volume.write(brain / "history/records/x/1.md", "索引\n");

  json found = list({{"query", "索引"}, {"sort", "relevance"}, {"offset", 0}, {"limit", 30}});
  // Only 索引.md and other.md count. The private, ledger, binary, hidden and history files are all
  // left out.
  ASSERT_EQ(found["total"], 2) << found.dump();
  // A hit in the title ranks first, ahead of other.md, which mentions the word only in its body.
  EXPECT_EQ(found["items"][0]["path"], "knowledge/索引.md");  // the title counts most
  EXPECT_EQ(found["items"][0]["title"], "SQLite 索引");
  EXPECT_EQ(found["counts"]["knowledge"], 2);
  EXPECT_EQ(list({{"query", "没有这个词"}, {"offset", 0}, {"limit", 30}})["total"], 0);

  struct Case {
    std::string name, reason, state;
  };
  json listing = directory("knowledge", true);
  for (const auto& row :
       {Case{"索引.md", "", "indexed"}, Case{"secret.md", "private", "excluded"},
        Case{"bank.ledger.md", "ledger", "excluded"},
        Case{"photo.png", "unsupported", "unsupported"},
        Case{".hidden.md", "protected", "excluded"}, Case{"decisions", "", "indexed"}}) {
    SCOPED_TRACE(row.name);
    json item = entry(listing, row.name);
    EXPECT_EQ(item["reason"], row.reason);
    EXPECT_EQ(item["indexState"], row.state);
  }
  // Without showHidden, a dotted name is not listed at all.
  EXPECT_TRUE(entry(directory("knowledge"), ".hidden.md").is_null());
  EXPECT_EQ(entry(directory(""), "history")["reason"], "protected");
  // A private file cannot be read either; the string result is the error.
  EXPECT_TRUE(read("knowledge/secret.md", 1).is_string());
}

TEST_F(MemoryStandinCatalogue, FileActionsChangeTheFolderAndLoseNothing) {
  volume.write(volume.brain() / "docs/a.md", "A\n");
  auto act = [&](json args) { return service.call("fileAction", std::move(args)); };
  ASSERT_TRUE(act({"default", "mkdir", "docs/new"}));
  // Creating a folder that already exists is an error.
  EXPECT_TRUE(act({"default", "mkdir", "docs/new"}).error);
  ASSERT_TRUE(act({"default", "rename", "docs/a.md", "docs/new/b.md"}));
  EXPECT_EQ(read_text(volume.brain() / "docs/new/b.md"), "A\n");
  ASSERT_TRUE(act({"default", "delete", "docs/new/b.md"}));
  EXPECT_FALSE(fs::exists(volume.brain() / "docs/new/b.md"));
  // A deleted file is kept in the library's hidden deleted-items folder.
  bool kept = false;
  // The deleted file may lie at any depth under .recallory/deleted, so the search is recursive.
  for (const auto& item : fs::recursive_directory_iterator(volume.brain() / ".recallory/deleted"))
    kept |= item.path().filename() == "b.md";
  EXPECT_TRUE(kept);
  // The library root, the hidden .recallory folder and an unknown action are all refused.
  EXPECT_TRUE(act({"default", "delete", ""}).error);
  EXPECT_TRUE(act({"default", "delete", ".recallory"}).error);
  EXPECT_TRUE(act({"default", "shred", "docs"}).error);

  // "open" hands the file to the computer's opener.
  volume.write(volume.bin() / "opener",
               "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/opened\"\n");
  // The script writes its first argument into bin/opened, so the test can see which path it was
  // given.
  fs::permissions(volume.bin() / "opener", fs::perms::owner_all);
  volume.write(volume.brain() / "docs/c.md", "C\n");
  ASSERT_TRUE(act({"default", "open", "docs/c.md"}));
  // The opener may run after the reply arrives, so the test polls for its output.
  ASSERT_TRUE(quorl::test::eventually([&] { return fs::exists(volume.bin() / "opened"); }));
  ASSERT_TRUE(quorl::test::eventually([&] {
    // The path handed over is the file's full path inside the brain folder.
    return read_text(volume.bin() / "opened") == (volume.brain() / "docs/c.md").string();
  }));
}

}  // namespace
}  // namespace memory_standin::testing
