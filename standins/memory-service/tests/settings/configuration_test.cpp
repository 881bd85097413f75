// Configuration backups and their restore, start at login, and the service's choosers.

#include <gtest/gtest.h>

#include <filesystem>

#include "settings_service.h"

namespace memory_standin::testing {
namespace {

namespace fs = std::filesystem;

// Walks every brain in workspaceState and gathers the name of each project in its manifest, brain
// by brain, so that two calls can be compared for the same projects in the same order.
json project_names(SettingsService& service) {
  json names = json::array();
  json state = service.ok("workspaceState");
  for (const auto& brain : state["brains"])
    for (const auto& project : brain["manifest"]["projects"]) names.push_back(project["name"]);
  return names;
}

TEST(MemoryStandinConfiguration, ABackupRestoresLibrariesProjectsAndPreferences) {
  Volume volume;
  SettingsService service(volume);
  // The reply lists every backup, so a service on a new volume holds exactly one after this call.
  json backups = service.ok("createConfigurationBackup");
  ASSERT_EQ(backups["backups"].size(), 1u);
  json saved = backups["backups"][0];
  EXPECT_EQ(saved["reason"], "manual");
  for (const auto& file : saved["files"]) EXPECT_EQ(file["valid"], true) << file;
  // Records the libraries and project names before any change, so the restore can be checked
  // against them.
  json before_libraries = service.ok("snapshot")["libraries"];
  json before_projects = project_names(service);

  // The brain's folder is created before createBrain is given its path.
  fs::create_directories(volume.root() / "brain");
  json state = service.ok(
      "createBrain",
      json::array({{{"path", (volume.root() / "brain").string()}, {"name", "第二大脑"}}}));
  service.ok("createProject", json::array({{{"libraryId", "default"},
                                            {"name", "临时项目"},
                                            {"templateId", "general"},
                                            {"requestId", "r-1"},
                                            {"externalPath", ""}}}));
  service.ok("saveWorkspacePreferences", json::array({{{"timeZone", "Asia/Shanghai"}}}));

  // The restore's reply is a snapshot, compared with the libraries recorded before the changes.
  json snapshot = service.ok("restoreConfigurationBackup", json::array({saved["id"]}));
  EXPECT_EQ(snapshot["libraries"], before_libraries);
  EXPECT_EQ(project_names(service), before_projects);
  // The time zone saved above is undone, back to the empty value it had when the backup was made.
  EXPECT_EQ(service.ok("workspaceState")["timeZone"], "");
  // The configuration as it was before the restore is kept too.
  json reasons = json::array();
  json listed = service.ok("configurationBackups");
  for (const auto& backup : listed["backups"]) reasons.push_back(backup["reason"]);
  // The restore first makes its own backup with reason before-restore, which is listed ahead of
  // the manual one.
  EXPECT_EQ(reasons, json::parse(R"(["before-restore","manual"])"));
}

TEST(MemoryStandinConfiguration, ADamagedBackupIsShownAndNotRestored) {
  Volume volume;
  SettingsService service(volume);
  json saved = service.ok("createConfigurationBackup")["backups"][0];
  std::string file = saved["files"][0]["name"];
  // Writing "{}" over one file of the backup makes its content differ from what the backup
  // recorded.
  volume.write(volume.memory() / "config-backups" / saved["id"].get<std::string>() / file, "{}");
  json listed = service.ok("configurationBackups")["backups"][0];
  EXPECT_EQ(listed["files"][0]["valid"], false);
  EXPECT_EQ(listed["files"][0]["error"], "内容与备份记录不一致");
  // Uses call rather than ok because this restore is expected to answer with an error.
  Reply reply = service.call("restoreConfigurationBackup", json::array({saved["id"]}));
  EXPECT_EQ(reply.error, "这份配置备份已损坏（" + file + "），不能恢复。");
  // A refused restore writes no before-restore backup, so the list still holds only the manual
  // one.
  EXPECT_EQ(service.ok("configurationBackups")["backups"].size(), 1u);
}

TEST(MemoryStandinConfiguration, StartAtLoginWritesAndRemovesTheAutostartEntry) {
  Volume volume;
  // The executable path holds a space and double quotes, so the Exec line's quoting is checked.
  SettingsService service(volume, {"QUORL_HOST_EXECUTABLE=/opt/Quorl \"x\"/quorl-client"});
  auto entry = volume.root() / "config/autostart/com.velun.quorl.desktop";
  EXPECT_EQ(service.ok("setLogin", json::array({true}))["launchAtLogin"], true);
  // The whole path is wrapped in double quotes, and each quote inside it is escaped with a
  // backslash.
  EXPECT_NE(text_of(entry).find("Exec=\"/opt/Quorl \\\"x\\\"/quorl-client\"\n"), std::string::npos)
      << text_of(entry);
  EXPECT_EQ(service.ok("setLogin", json::array({false}))["launchAtLogin"], false);
  // Turning the setting off deletes the entry file.
  EXPECT_FALSE(fs::exists(entry));
}

TEST(MemoryStandinConfiguration, ChoosersAnswerFromTheScriptInOrder) {
  Volume volume;
  // Each chooser answers from its scripted list in turn, and a null answer stands for a cancelled
  // choice.
  script_pickers(volume, {{"chooseDirectory", {"/data/一", nullptr, "/data/二"}},
                          {"chooseImportFiles", json::array({json::array()})}});
  // DISPLAY is set empty, so no window can be shown.
  SettingsService service(volume, {"DISPLAY="});
  // The fourth call gets the last scripted answer again once the list is used up.
  for (const json& expected : {json("/data/一"), json(nullptr), json("/data/二"), json("/data/二")})
    EXPECT_EQ(service.ok("chooseDirectory"), expected);
  EXPECT_EQ(service.ok("chooseImportFiles"), json::array());
  // Without a script and without a display there is nothing to show a window on.
  fs::remove(volume.memory() / "standin-pickers.json");
  Reply reply = service.call("chooseDirectory");
  ASSERT_TRUE(reply.error);
  EXPECT_TRUE(reply.error->starts_with("无法打开选择窗口")) << *reply.error;
}

}  // namespace
}  // namespace memory_standin::testing
