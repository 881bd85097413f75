/*
 * Keeps local copies of the service's configuration in timestamped folders under the data
 * directory, and restores them. make_backup gathers the data directory's own JSON files plus each
 * library's manifest as manifest-<id>.json, writes them with a digest check and then a backup.json
 * record; listed_backups reads the records back and re-verifies every file; keep_newest trims to
 * the twenty newest. A restore refuses while a task runs or when any file is invalid, saves the
 * current state as a before-restore backup, replaces the data files, and only then places
 * manifests, because the restored library list decides where they go.
 */
#include <algorithm>
#include <filesystem>
#include <set>

#include "arguments.h"
#include "catalogue_index.h"
#include "clock_text.h"
#include "common.h"
#include "ids.h"
#include "json_file.h"
#include "libraries.h"
#include "pickers.h"
#include "settings_methods.h"
#include "snapshot.h"

namespace memory_standin::settings {
namespace {

constexpr std::string_view kFolder = "config-backups";
// keep_newest removes every entry past this many in the newest-first list; the notice text states
// the same count.
constexpr std::size_t kKept = 20;
constexpr std::string_view kManifestPath = ".recallory/brain.json";
constexpr std::string_view kNotice =
    "配置备份只保存在本机，最多保留 20 "
    "份；恢复前会先自动保存当前配置。资料文件本身不在配置备份里。";

// What counts as the service's configuration: its own JSON files (libraries, connections,
// preferences, agent access, project links) and each project library's manifest. The app
// lock, logs, jobs and the per-run state are not configuration.
bool is_configuration_file(const std::string& name) {
  // Files starting with "standin-" are left out along with the four named ones; any other .json
  // counts, so "profiles.json" is backed up while "logs.json" is not.
  if (!name.ends_with(".json") || name.starts_with("standin-")) return false;
  for (std::string_view left_out :
       {"app-lock.json", "logs.json", "revision.json", "recovery-jobs.json"})
    if (name == left_out) return false;
  return true;
}

fs::path backups_root(Store& store) {
  return store.data_dir() / std::string(kFolder);
}

void refuse_while_running(Store& store) {
  if (store.running) refuse("任务进行中。请先完成或暂停任务，再备份或恢复配置。");
}

// name -> bytes of the current configuration.
std::vector<std::pair<std::string, std::string>> current_configuration(Store& store) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : fs::directory_iterator(store.data_dir())) {
    std::string name = entry.path().filename().string();
    // Only the top level is read, so the backups folder and other subfolders are never taken in.
    if (!entry.is_regular_file() || !is_configuration_file(name)) continue;
    files.emplace_back(name, read_file(entry.path()));
  }
  for (const auto& library : libraries::all(store)) {
    // A library with no manifest on disk adds nothing; the id in the name keeps manifests of
    // different libraries apart in one flat folder.
    fs::path manifest = libraries::root(library) / std::string(kManifestPath);
    if (fs::exists(manifest))
      files.emplace_back("manifest-" + library.value("id", "") + ".json", read_file(manifest));
  }
  // Sorting by name gives the same file order in the record every time.
  std::sort(files.begin(), files.end());
  return files;
}

json make_backup(Store& store, std::string_view reason) {
  (void)libraries::all(store);  // the library list exists from the first use on
  // The UTC time is joined with four characters cut from a fresh id, past its first two, to tell
  // apart backups made in the same second.
  std::string id = "config-" + compact_now() + "-" + new_id("x").substr(2, 4);
  fs::path folder = backups_root(store) / id;
  json files = json::array();
  for (const auto& [name, bytes] : current_configuration(store)) {
    write_text(folder / name, bytes);
    // Each written file is read back and compared with the bytes in memory; a mismatch refuses
    // before backup.json exists, so listed_backups skips that folder.
    if (file_sha256(folder / name) != bytes_sha256(bytes)) refuse("配置备份校验失败：" + name);
    files.push_back({{"name", name}, {"size", bytes.size()}, {"sha256", bytes_sha256(bytes)}});
  }
  json record = {{"id", id},
                 {"reason", reason},
                 {"createdAt", iso_now()},
                 {"appVersion", snapshot_of(store)["version"]},
                 {"files", files}};
  // The record is written last, so a folder appears in the list only once all its files passed the
  // check.
  write_json(folder / "backup.json", record);
  return record;
}

// Every backup, newest first, each file checked against its recorded digest.
json listed_backups(Store& store) {
  json backups = json::array();
  std::error_code error;
  // A missing backups folder sets error and yields an empty list instead of throwing.
  for (fs::directory_iterator entry(backups_root(store), error), end; !error && entry != end;
       entry.increment(error)) {
    json record = read_json(entry->path() / "backup.json", nullptr);
    if (!record.is_object()) continue;
    json files = json::array();
    for (const auto& file : record.value("files", json::array())) {
      std::string name = file.value("name", "");
      auto bytes = read_text(entry->path() / name);
      // A file is invalid when it cannot be read or its digest differs from the recorded one;
      // names and sizes come from the record as written.
      std::string problem = !bytes ? "文件缺失"
                            : bytes_sha256(*bytes) != file.value("sha256", "")
                                ? "内容与备份记录不一致"
                                : "";
      files.push_back({{"name", name},
                       {"size", file.value("size", 0)},
                       {"sha256", file.value("sha256", "")},
                       {"valid", problem.empty()},
                       {"error", problem.empty() ? json(nullptr) : json(problem)}});
    }
    record["files"] = files;
    backups.push_back(record);
  }
  // createdAt is compared as text, descending, to put the newest first.
  std::sort(backups.begin(), backups.end(), [](const json& a, const json& b) {
    return a.value("createdAt", "") > b.value("createdAt", "");
  });
  return backups;
}

void keep_newest(Store& store) {
  json backups = listed_backups(store);
  // Entries from index 20 on are removed: with 23 backups the three oldest go; removal errors are
  // ignored.
  for (std::size_t index = kKept; index < backups.size(); ++index) {
    std::error_code ignored;
    fs::remove_all(backups_root(store) / backups[index].value("id", ""), ignored);
  }
}

}  // namespace

json configuration_backups(Store& store, const json&) {
  return {{"backups", listed_backups(store)}, {"notice", kNotice}};
}

json create_configuration_backup(Store& store, const json&) {
  refuse_while_running(store);
  make_backup(store, "manual");
  keep_newest(store);
  add_log(store, "success", "已在本机保存并校验配置备份", "");
  return configuration_backups(store, json::array());
}

json restore_configuration_backup(Store& store, const json& args) {
  refuse_while_running(store);
  std::string id = text_argument(args, 0, "配置备份");
  json chosen;
  for (const auto& backup : listed_backups(store))
    if (backup.value("id", "") == id) chosen = backup;
  if (chosen.is_null()) refuse("找不到这份配置备份，请刷新后重试。");
  // Every file must be valid before anything is touched; one bad file refuses the whole restore.
  for (const auto& file : chosen["files"])
    if (!file.value("valid", false))
      refuse("这份配置备份已损坏（" + file.value("name", "") + "），不能恢复。");

  // The current configuration is saved before anything is overwritten, so the restore can itself
  // be undone from the list.
  make_backup(store, "before-restore");
  fs::path folder = backups_root(store) / id;
  // A configuration file the backup does not hold did not exist then: it goes, so its
  // defaults apply again.
  std::set<std::string> restored;
  for (const auto& file : chosen["files"]) restored.insert(file.value("name", ""));
  // Manifests are skipped here: a library manifest with no copy in the backup is left as it is.
  for (const auto& [name, bytes] : current_configuration(store))
    if (!name.starts_with("manifest-") && !restored.contains(name))
      fs::remove(store.data_dir() / name);
  // The libraries as restored decide where each manifest goes back to.
  for (const auto& name : restored)
    if (!name.starts_with("manifest-"))
      write_text(store.data_dir() / name, read_file(folder / name));
  // libraries::all now reads the restored library list; a manifest goes back only when the backup
  // holds one for that id and the library's folder exists.
  for (const auto& library : libraries::all(store)) {
    fs::path manifest = folder / ("manifest-" + library.value("id", "") + ".json");
    if (fs::is_regular_file(manifest) && fs::is_directory(libraries::root(library)))
      write_text(libraries::root(library) / std::string(kManifestPath), read_file(manifest));
  }
  keep_newest(store);
  forget_indexes(store);
  add_log(store, "success", "配置已恢复；请重新确认 AI 读取范围和自动计划", "");
  return changed_snapshot(store);
}

json open_configuration_backups(Store& store, const json&) {
  // Created first so the picker can open it even before any backup has been made.
  fs::create_directories(backups_root(store));
  auto opened = Pickers(store.data_dir()).open_folder(backups_root(store));
  if (!opened) refuse(opened.error());
  return true;
}

}  // namespace memory_standin::settings
