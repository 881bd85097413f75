// Backups of an environment's profile: make, restore, archive, export, import and delete.
#include <fstream>

#include "standin_fixture.h"

namespace quorl::standin::test {
namespace {

namespace fs = std::filesystem;

// Each test starts from one environment whose profile holds a two-byte Cookies file, a 4096-byte
// cache file and a link to a file outside the workspace root, so a backup's file and byte counts
// show exactly what it took and what it skipped.
class Backups : public StandinTest {
 protected:
  void SetUp() override {
    // The base set-up runs first, because the steps below use workspace_, root_ and
    // add_environment from it.
    StandinTest::SetUp();
    environment_ = add_environment("备份环境");
    // The profile is the folder Profiles/<environment id> in the workspace; the tests read and
    // change it directly, without any command.
    profile_ = workspace_ / "Profiles" / environment_;
    fs::create_directories(profile_ / "Default" / "Cache");
    write(profile_ / "Default" / "Cookies", "v1");
    // The cache file is large on purpose: a backup that took it would report 4098 bytes instead of
    // the expected 2.
    write(profile_ / "Default" / "Cache" / "blob", std::string(4096, 'c'));
    write(root_ / "outside.txt", "outside");
    // The restore test checks that outside.txt keeps its text, so removing the profile during a
    // restore must not follow this link.
    fs::create_symlink(root_ / "outside.txt", profile_ / "link-out");
  }

  // The stream truncates an existing file, so a second write replaces the content, as "v2"
  // replaces "v1".
  static void write(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
  }
  // The fixture makes a single environment, so the first entry is always the one under test; its
  // backups are newest first.
  nlohmann::json backups() const { return state()["environments"][0]["backups"]; }

  std::string environment_;
  fs::path profile_;
};

TEST_F(Backups, RestoreBringsBackTheSavedProfile) {
  must({"backup", "create", environment_});
  auto list = backups();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["files"], 1) << "caches and links are not part of a backup";
  // Two bytes: only Cookies with "v1" was saved.
  EXPECT_EQ(list[0]["bytes"], 2);
  const std::string saved = list[0]["id"];

  // The profile changes and gains a file after the backup; the restore must undo both.
  write(profile_ / "Default" / "Cookies", "v2");
  write(profile_ / "new-file", "later");
  must({"backup", "restore", environment_, saved});

  EXPECT_EQ(read_file(profile_ / "Default" / "Cookies"), "v1");
  EXPECT_FALSE(fs::exists(profile_ / "new-file"));
  EXPECT_EQ(read_file(root_ / "outside.txt"), "outside");
  list = backups();
  // The restore first saved the profile it replaced, at the front of the list; its two files are
  // the changed Cookies and new-file.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["kind"], "beforeRestore");
  EXPECT_EQ(list[0]["files"], 2) << "the replaced profile was saved first";
}

// Archiving saves the profile as a backup of kind "archive" and leaves an empty profile folder,
// which a restore fills again.
TEST_F(Backups, ArchiveKeepsTheDataAndEmptiesTheProfile) {
  must({"backup", "archive", environment_});
  EXPECT_TRUE(fs::is_directory(profile_));
  EXPECT_TRUE(fs::is_empty(profile_));
  const auto list = backups();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["kind"], "archive");
  must({"backup", "restore", environment_, list[0]["id"]});
  EXPECT_EQ(read_file(profile_ / "Default" / "Cookies"), "v1");
}

TEST_F(Backups, ExportedPackageImportsIntoItsOwnEnvironmentOnly) {
  must({"backup", "create", environment_});
  const std::string id = backups()[0]["id"];
  const fs::path folder = root_ / "exports";
  fs::create_directory(folder);
  must({"backup", "export-encrypted", environment_, id, folder.string()});
  // The package is a folder named from a fixed prefix and the backup id, created inside the given
  // folder.
  const fs::path package = folder / ("Quorl-backup-" + id);
  EXPECT_TRUE(fs::exists(package / "manifest.json"));
  EXPECT_NE(run({"backup", "export-encrypted", environment_, id, folder.string()}).exit_status, 0)
      << "an existing package is not overwritten";

  must({"backup", "delete", environment_, id});
  EXPECT_TRUE(backups().empty());
  // Deleting removes both the list entry and the backup folder Backups/<environment>/<id>.
  EXPECT_FALSE(fs::exists(workspace_ / "Backups" / environment_ / id));

  const std::string other = add_environment("另一个环境");
  const Outcome foreign = run({"backup", "import", other, package.string()});
  // Importing into another environment is refused, and the error names the environment given on
  // the command line.
  EXPECT_NE(foreign.err.find("另一个环境"), std::string::npos) << foreign.err;

  must({"backup", "import", environment_, package.string()});
  // An import keeps the backup id it was exported with.
  EXPECT_EQ(backups()[0]["id"], id);
  const Outcome twice = run({"backup", "import", environment_, package.string()});
  EXPECT_NE(twice.err.find("已经在"), std::string::npos) << twice.err;

  write(package / "data" / "Default" / "Cookies", "tampered!");
  // The backup is deleted again so that the next refusal comes from the changed file, not from the
  // backup being present already.
  must({"backup", "delete", environment_, id});
  const Outcome tampered = run({"backup", "import", environment_, package.string()});
  EXPECT_NE(tampered.err.find("被改动"), std::string::npos) << tampered.err;
}

TEST_F(Backups, RefusalsKeepEverythingAsItWas) {
  // Twenty backups fill the list: both a further backup and a restore are refused, since a restore
  // first needs room for its "beforeRestore" backup.
  for (int i = 0; i < 20; ++i) must({"backup", "create", environment_});
  const Outcome full = run({"backup", "create", environment_});
  EXPECT_NE(full.err.find("最多 20 份"), std::string::npos) << full.err;
  const Outcome restore = run({"backup", "restore", environment_, backups()[0]["id"]});
  EXPECT_NE(restore.err.find("空位"), std::string::npos) << restore.err;
  EXPECT_EQ(backups().size(), 20u);

  // One refusal each: an unknown id, an id shaped like a path, a relative export folder and a
  // package that does not exist.
  const std::vector<std::vector<std::string>> lines = {
      {"backup", "delete", environment_, "00000000-0000-0000-0000-000000000000"},
      {"backup", "restore", environment_, "../../etc"},
      {"backup", "export-encrypted", environment_, backups()[0]["id"], "relative/folder"},
      {"backup", "import", environment_, (root_ / "no-package").string()},
  };
  for (const auto& line : lines) {
    const Outcome refused = run(line);
    EXPECT_NE(refused.exit_status, 0) << ::testing::PrintToString(line);
    EXPECT_TRUE(refused.err.starts_with("错误：")) << refused.err;
  }
  // None of the refusals added or removed a backup.
  EXPECT_EQ(backups().size(), 20u);
}

}  // namespace
}  // namespace quorl::standin::test
