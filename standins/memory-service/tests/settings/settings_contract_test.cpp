// The stand-in's answers to the settings, library, transfer, backup and recovery methods against
// the shared answer shapes, called in an order where each call reads what the ones before it
// wrote: a connection, a library backed up to it, its history and recovery, imports and
// exports, project libraries and projects, configuration backups.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include "settings_service.h"
#include "shape_check.h"

namespace memory_standin::testing {
namespace {

namespace fs = std::filesystem;

// State carried from step to step. A step's `after` stores ids from its answer, and the `args` of
// later steps read them, so the step order in steps() is what makes each call valid.
struct Context {
  // Set when the test starts; notes, disk and out derive from its root, so they cannot be used
  // while it is null.
  const Volume* volume = nullptr;
  // The file that fill writes under notes; history, restore and the recovery steps all use it.
  std::string profile, library, brain, project, revision, path = "docs/plan.md";
  std::string set, job, preview, settings_preview, configuration;
  // The chooser's answer, passed to previewImport as it was returned.
  json import_files;
  fs::path notes() const { return volume->root() / "notes"; }
  fs::path disk() const { return volume->root() / "disk"; }
  fs::path out() const { return volume->root() / "out"; }
};

// One call: the method name, its arguments built from the context at call time, and an optional
// hook on the result. By default the hook does nothing.
struct Step {
  std::string method;
  // Runs just before the call, so it sees what earlier hooks stored. Some also write files as
  // setup, such as the second version or the damaged content.
  std::function<json(const Context&)> args;
  std::function<void(Context&, const json&)> after = [](Context&, const json&) {};
};

// Returns the first entry whose "name" matches, taking "id" and falling back to "libraryId".
// Returns an empty string when nothing matches, so a later step then sends an empty id.
std::string id_named(const json& list, const std::string& name) {
  for (const auto& entry : list)
    if (entry.value("name", "") == name) return entry.value("id", entry.value("libraryId", ""));
  return "";
}

// Arguments for methods that take none.
json none(const Context&) {
  return json::array();
}

// The backup's stored content of a revision: damaging it makes a recovery stop halfway.
fs::path stored_content(const Context& context, const std::string& digest) {
  // The path is disk / "Cairn Backups" / library / "objects" / the digest's first two characters /
  // the digest.
  return context.disk() / "Cairn Backups" / context.library / "objects" / digest.substr(0, 2) /
         digest;
}

// The order matters: each row's arguments need ids or files produced by the rows above it.
std::vector<Step> steps() {
  return {
      {"chooseDirectory", none},
      {"saveProfile",
       [](const Context& c) {
         // A local-folder connection on the volume's disk folder, whose id the next hook records.
         return json::array({{{"name", "移动硬盘"},
                              {"kind", "local"},
                              {"scope", "backup"},
                              {"localRoot", c.disk().string()}}});
       },
       [](Context& c, const json& result) {
         c.profile = id_named(result["profiles"], "移动硬盘");
       }},
      {"createLibrary",
       [](const Context& c) {
         // Starts as a local-only library with no connection; attachBackup gives it the saved one
         // three rows later.
         return json::array({{{"name", "参考资料"},
                              {"category", "reference"},
                              {"localPath", c.notes().string()},
                              {"profileId", ""},
                              {"syncMode", "local"}}});
       },
       [](Context& c, const json& result) {
         c.library = id_named(result["libraries"], "参考资料");
       }},
      {"updateLibrary",
       [](const Context& c) {
         return json::array({c.library,
                             {{"name", "参考资料"},
                              {"schedule", {{"kind", "manual"}}},
                              {"allowDeletes", false},
                              {"excludes", {".cache"}}}});
       }},
      {"attachBackup",
       [](const Context& c) {
         // Uses the profile id stored by the saveProfile hook.
         return json::array({c.library, c.profile});
       }},
      {"initializeLibrary", [](const Context& c) { return json::array({c.library}); }},
      {"createCustomDirectory",
       [](const Context& c) {
         return json::array({c.library, "客户资料", true});
       }},
      {"setDirectorySync",
       [](const Context& c) {
         // Targets the directory the row above created.
         return json::array({c.library, "客户资料", false});
       }},
      {"listFiles",
       [](const Context& c) {
         return json::array({c.library, "docs"});
       }},
      {"sync", [](const Context& c) { return json::array({c.library}); }},
      {"backupCloudLibraries",
       [](const Context& c) {
         // Writes a second version before the cloud backup, so history lists two versions and an
         // older one exists to restore.
         c.volume->write(c.notes() / c.path, "# 计划\n第二版\n");
         // A single argument: the list of library ids.
         return json::array({json::array({c.library})});
       }},
      {"cancel", none},
      {"cancelCloudBackup", none},
      {"listCloudLibraries", [](const Context& c) { return json::array({c.profile}); }},
      {"conflicts", [](const Context& c) { return json::array({c.library}); }},
      {"verify", [](const Context& c) { return json::array({c.library}); }},
      {"history",
       [](const Context& c) {
         return json::array({c.library, c.path});
       },
       [](Context& c, const json& result) {
         // Keeps the last listed version, which the recovery rows below use as the older version.
         c.revision = result["versions"].back()["revisionId"];
       }},
      {"restore",
       [](const Context& c) {
         return json::array({c.library, c.path, c.revision});
       }},
      {"readPreview",
       [](const Context& c) {
         return json::array({c.library, c.path});
       }},
      {"listBackupSets",
       [](const Context& c) {
         return json::array({{{"profileId", c.profile}, {"libraryId", c.library}}});
       },
       [](Context& c, const json& result) { c.set = result["sets"][0]["id"]; }},
      {"listRecoveryFiles",
       [](const Context& c) {
         // Reads from the set that listBackupSets returned first, one entry per page.
         return json::array({{{"profileId", c.profile},
                              {"libraryId", c.library},
                              {"backupSetId", c.set},
                              {"prefix", ""},
                              {"query", ""},
                              {"limit", 1}}});
       }},
      {"recoveryHistory",
       [](const Context& c) {
         return json::array({{{"profileId", c.profile}, {"libraryId", c.library}}, c.path});
       }},
      {"restoreBackup",
       [](const Context& c) {
         // The older version's content is damaged, so this recovery stops unfinished.
         c.volume->write(stored_content(c, c.revision), "damaged");
         return json::array({{{"profileId", c.profile},
                              {"libraryId", c.library},
                              {"paths", {c.path}},
                              {"revisionId", c.revision},
                              {"destinationParent", c.out().string()}}});
       },
       [](Context& c, const json& result) {
         // The damaged content makes the job end in error; its id is kept for the retry and
         // openRecovery.
         EXPECT_EQ(result["status"], "error");
         c.job = result["jobId"];
       }},
      {"retryRecovery",
       [](const Context& c) {
         // Writing the original text back under the same digest lets the retry finish. The damage
         // happens in restoreBackup's arguments and the repair in these, so the two rows must stay
         // in this order.
         c.volume->write(stored_content(c, c.revision), "# 计划\n第一版\n");
         return json::array({c.job});
       },
       [](Context&, const json& result) { EXPECT_EQ(result["status"], "complete"); }},
      {"recoveryJobs", none},
      {"openRecovery", [](const Context& c) { return json::array({c.job}); }},
      {"localConversations", none},
      {"importLocalConversations",
       [](const Context&) {
         // The id uses the session id of the conversation file that fill writes.
         return json::array(
             {{{"ids", {"claude:5e1c7a90"}}, {"libraryId", "default"}, {"project", ""}}});
       }},
      {"chooseImportFiles", none, [](Context& c, const json& result) { c.import_files = result; }},
      {"previewImport",
       [](const Context& c) {
         // Sends the chooser's answer back unchanged; the preview id it returns feeds
         // executeImport.
         return json::array({{{"libraryId", "default"},
                              {"project", ""},
                              {"format", "auto"},
                              {"files", c.import_files}}});
       },
       [](Context& c, const json& result) { c.preview = result["id"]; }},
      {"executeImport", [](const Context& c) { return json::array({c.preview}); }},
      {"brainJobs", none},
      {"exportBrain",
       [](const Context&) {
         return json::array({{{"libraryIds", {"default"}}, {"includeMedia", false}}});
       }},
      {"createBrain",
       [](const Context& c) {
         // The brain's folder is created before the call.
         fs::create_directories(c.volume->root() / "brain");
         return json::array(
             {{{"path", (c.volume->root() / "brain").string()}, {"name", "第二大脑"}}});
       },
       [](Context& c, const json& result) { c.brain = id_named(result["brains"], "第二大脑"); }},
      {"createProject",
       [](const Context& c) {
         // The project sits in the brain created above and points its external path at the notes
         // folder.
         return json::array({{{"libraryId", c.brain},
                              {"name", "官网改版"},
                              {"templateId", "development"},
                              {"requestId", "4f5d0f1e-8a33-4c61-9d0e-3f6b5a2c7e10"},
                              {"externalPath", c.notes().string()}}});
       },
       [](Context& c, const json& result) {
         // The brains list carries libraryId per entry; the project id is read from the matching
         // brain's manifest.
         for (const auto& brain : result["brains"])
           if (brain["libraryId"] == c.brain) c.project = brain["manifest"]["projects"][0]["id"];
       }},
      {"updateProject",
       [](const Context& c) {
         return json::array(
             {{{"libraryId", c.brain}, {"projectId", c.project}, {"status", "archived"}}});
       }},
      {"saveWorkspacePreferences",
       [](const Context&) {
         return json::array({{{"advanced", true}}});
       }},
      {"previewWorkspaceSettings",
       [](const Context& c) {
         // A full set of folder names for the brain's settings, with one template and one
         // exclusion.
         json folders = {{"inbox", "inbox"},       {"conversations", "conversations"},
                         {"memory", "memory"},     {"knowledge", "knowledge"},
                         {"skills", "skills"},     {"ideas", "ideas"},
                         {"docs", "documents"},    {"attachments", "attachments"},
                         {"projects", "projects"}, {"history", "history"}};
         json templates = {{{"id", "general"}, {"name", "通用项目"}, {"folders", json::array()}}};
         return json::array({{{"libraryId", c.brain},
                              {"settings",
                               {{"folders", folders},
                                {"customFolders", json::array()},
                                {"templates", templates},
                                {"exclusions", {"node_modules"}}}}}});
       },
       [](Context& c, const json& result) { c.settings_preview = result["id"]; }},
      {"applyWorkspaceSettings",
       [](const Context& c) { return json::array({c.settings_preview}); }},
      {"previewPreviousWorkspaceSettings", [](const Context& c) { return json::array({c.brain}); }},
      {"exportWorkspaceConfiguration", [](const Context& c) { return json::array({c.brain}); }},
      {"previewWorkspaceConfiguration", [](const Context& c) { return json::array({c.brain}); }},
      {"refreshKnowledge", none},
      {"relocateBrain",
       [](const Context& c) {
         // Moves the brain last among the brain rows, after everything that read its first place.
         return json::array(
             {{{"libraryId", c.brain}, {"destination", (c.volume->root() / "moved").string()}}});
       }},
      {"configurationBackups", none},
      {"createConfigurationBackup", none,
       [](Context& c, const json& result) { c.configuration = result["backups"][0]["id"]; }},
      {"restoreConfigurationBackup",
       [](const Context& c) { return json::array({c.configuration}); }},
      {"openConfigurationBackups", none},
      {"setLogin", [](const Context&) { return json::array({true}); }},
      {"openWorkspace", none},
  };
}

// A volume with a folder of notes, a backup disk, a Claude Code conversation and files to
// import, and chooser answers for every picker the steps open.
void fill(const Volume& volume) {
  auto root = volume.root();
  volume.write(root / "notes/docs/plan.md", "# 计划\n第一版\n");
  // The file's content is written as these raw bytes.
  volume.write(root / "notes/docs/diagram.png", "\x89PNG\r\n\x1a\n");
  fs::create_directories(root / "disk");
  fs::create_directories(root / "out");
  // A two-line conversation file whose session id matches the one importLocalConversations asks
  // for.
  volume.write(root / "Clients/Claude/projects/-home-user-site/5e1c7a90.jsonl",
               R"({"type":"user","sessionId":"5e1c7a90","timestamp":"2026-11-30T10:00:00Z",)"
               R"("message":{"role":"user","content":"把首页改成响应式布局"}})"
               "\n"
               R"({"type":"assistant","sessionId":"5e1c7a90","message":{"role":"assistant",)"
               R"("content":[{"type":"text","text":"先看看 CSS。"}]}})"
               "\n");
  // write returns the path, which the import chooser's scripted answer then uses.
  auto minutes = volume.write(root / "import/会议纪要.md", "# 会议纪要\n下周发布。\n");
  auto configuration = volume.write(
      root / "import/配置.json",
      R"({"folders":{},"customFolders":[],"templates":[{"id":"general","name":"通用项目","folders":[]}],"exclusions":["tmp"]})");
  // Scripted answers for each picker the steps open, so no dialog waits on a user.
  script_pickers(volume, {{"chooseDirectory", {(root / "notes").string()}},
                          {"chooseImportFiles", {{minutes.string()}}},
                          {"exportDirectory", {(root / "out").string()}},
                          {"configurationFile", {configuration.string()}}});
  // Test mode is enabled on the volume along with the files and answers above.
  enable_test_mode(volume);
}

TEST(MemoryStandinSettingsContract, EveryAnswerHasTheShapeThePagesRead) {
  Volume volume;
  fill(volume);
  SettingsService service(volume, {"QUORL_HOST_EXECUTABLE=/opt/quorl/quorl-client"});
  // The other context fields start empty, and hooks fill them as the steps run.
  Context context{.volume = &volume};
  std::set<std::string> called;
  for (const auto& step : steps()) {
    SCOPED_TRACE(step.method);
    // call returns the reply rather than failing on error, so the assertion can print the
    // service's message.
    Reply reply = service.call(step.method, step.args(context));
    // Stops at the first failing step, since every later step reads what it should have stored.
    ASSERT_TRUE(reply) << reply.error.value_or("");
    // Compares the answer with the fixture's result for that method before the hook reads fields
    // from it.
    expect_shape(fixture(step.method)["result"], *reply.result);
    step.after(context, *reply.result);
    called.insert(step.method);
  }
  // Every method of these screens has a row above ("resolve" needs a conflict: the backup tests).
  const std::set<std::string> every_method = {
      "createBrain",
      "createProject",
      "updateProject",
      "saveWorkspacePreferences",
      "previewWorkspaceSettings",
      "previewPreviousWorkspaceSettings",
      "previewWorkspaceConfiguration",
      "applyWorkspaceSettings",
      "exportWorkspaceConfiguration",
      "refreshKnowledge",
      "relocateBrain",
      "chooseDirectory",
      "localConversations",
      "importLocalConversations",
      "chooseImportFiles",
      "previewImport",
      "executeImport",
      "exportBrain",
      "brainJobs",
      "createLibrary",
      "updateLibrary",
      "attachBackup",
      "saveProfile",
      "listFiles",
      "listCloudLibraries",
      "initializeLibrary",
      "createCustomDirectory",
      "setDirectorySync",
      "conflicts",
      "sync",
      "cancel",
      "verify",
      "history",
      "restore",
      "readPreview",
      "backupCloudLibraries",
      "cancelCloudBackup",
      "listBackupSets",
      "listRecoveryFiles",
      "recoveryJobs",
      "recoveryHistory",
      "restoreBackup",
      "retryRecovery",
      "openRecovery",
      "configurationBackups",
      "createConfigurationBackup",
      "restoreConfigurationBackup",
      "openConfigurationBackups",
      "setLogin",
      "openWorkspace",
  };
  // Set equality fails both for a listed method with no step and for a step whose method is not
  // listed.
  EXPECT_EQ(called, every_method);
}

}  // namespace
}  // namespace memory_standin::testing
