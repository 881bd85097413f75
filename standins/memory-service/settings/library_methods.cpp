/*
 * Settings methods that create and change libraries and list their files. Each takes the call's
 * JSON arguments and answers a snapshot of the changed state. Most load a library with
 * libraries::require, change its JSON and save it with libraries::save. Where schedules may
 * change, they also call arm_schedules so timers follow the saved settings. list_files combines a
 * fresh scan of syncable files with the saved sync base to label each entry's location relative to
 * the backup or sync partner.
 */
#include <algorithm>
#include <filesystem>
#include <set>

#include "arguments.h"
#include "common.h"
#include "connections.h"
#include "folder_rules.h"
#include "ids.h"
#include "libraries.h"
#include "library_files.h"
#include "library_paths.h"
#include "remote_library.h"
#include "schedule.h"
#include "scheduled_runs.h"
#include "settings_methods.h"
#include "snapshot.h"
#include "sync_run.h"
#include "sync_state.h"

namespace memory_standin::settings {
namespace {

// Compared against character_count, so the limit counts characters, not bytes.
constexpr std::size_t kNameLimit = 80;
// The accepted library categories; create_library refuses any other.
constexpr const char* kCategories[] = {"brain", "materials", "project", "reference", "custom"};

std::string checked_name(std::string_view given, const char* missing) {
  std::string name = trimmed(given);
  if (name.empty()) refuse(missing);
  if (character_count(name) > kNameLimit) refuse("名称最多 80 个字。");
  return name;
}

// A folder is standard only when it appears in the category's layout list from standard_folders.
bool is_standard(const json& library, const std::string& path) {
  auto folders = standard_folders(library.value("category", ""));
  return std::find(folders.begin(), folders.end(), path) != folders.end();
}

bool is_custom(const json& library, const std::string& path) {
  for (const auto& folder : library.value("customDirectories", json::array()))
    if (folder.is_object() && folder.value("path", "") == path) return true;
  return false;
}

// Creates every standard folder of the category under the library root, refusing when the root is
// missing.
void make_folders(const json& library) {
  fs::path root = library_root(library);
  for (const auto& folder : standard_folders(library.value("category", "")))
    fs::create_directories(inside_library(root, folder));
}

void ensure_manifest(Store& store, const json& library) {
  // Only brain libraries get a default manifest, and only when they have none, so a saved manifest
  // is never replaced.
  if (library.value("category", "") == "brain" && !libraries::manifest(library))
    libraries::save_manifest(store, library,
                             libraries::default_manifest(library.value("name", "")));
}

// Where an entry stands between this computer and its backup or synchronisation partner.
std::string location_of(const json& library, const std::string& path, const FileMap& local,
                        const FileMap& base) {
  // Example in backup mode: a local file with the same digest in the base is "backed-up", and one
  // with a different or missing base entry is "pending-backup". A base entry with no local file is
  // "remote-only". Other non-local modes use "both" and "local" instead.
  std::string mode = library.value("syncMode", "");
  if (mode == "local") return "local-only";
  auto here = local.find(path);
  auto there = base.find(path);
  if (here == local.end() && there == base.end()) return "local-only";
  if (here == local.end()) return "remote-only";
  bool same = there != base.end() && there->second.sha256 == here->second.sha256;
  if (mode == "backup") return same ? "backed-up" : "pending-backup";
  return same ? "both" : "local";
}

std::string folder_location(const json& library, const std::string& folder, const FileMap& local,
                            const FileMap& base) {
  std::string mode = library.value("syncMode", "");
  if (mode == "local") return "local-only";
  // The trailing slash keeps "docs" from matching files in "docs2".
  std::string prefix = folder + "/";
  bool pending = false;
  for (const auto& [path, file] : local)
    if (path.starts_with(prefix) && location_of(library, path, local, base) != "backed-up" &&
        location_of(library, path, local, base) != "both")
      pending = true;
  if (mode == "backup") return pending ? "pending-backup" : "backed-up";
  return pending ? "local" : "both";
}

json entry_of(const json& library, const std::string& path, bool directory, std::int64_t size,
              std::string modified, std::string location) {
  // standard and fixed carry the same value. Only folders can be standard or custom, while sync
  // and excluded are evaluated for every path.
  return {{"path", path},
          {"name", last_part(path)},
          {"kind", directory ? "directory" : "file"},
          {"size", size},
          {"modifiedAt", modified},
          {"location", location},
          {"standard", directory && is_standard(library, path)},
          {"fixed", directory && is_standard(library, path)},
          {"custom", directory && is_custom(library, path)},
          {"sync", !is_sync_off(library, path)},
          {"excluded", is_excluded(library, path)}};
}

}  // namespace

json create_library(Store& store, const json& args) {
  const json& form = object_argument(args, 0);
  std::string mode = text_member(form, "syncMode", "local");
  // Any mode other than local or backup is the two-way test mode, allowed only when the settings'
  // testMode flag is on.
  bool test = mode != "local" && mode != "backup";
  if (test && !settings_of(store).value("testMode", false))
    refuse("只有测试模式可以添加双向同步的测试资料库。");
  std::string category = text_member(form, "category", "");
  // An empty category defaults to brain before it is checked.
  if (category.empty()) category = "brain";
  if (std::find(std::begin(kCategories), std::end(kCategories), category) == std::end(kCategories))
    refuse("资料库类别无效：" + category);

  std::string given_path = trimmed(text_member(form, "localPath"));
  if (given_path.empty()) refuse("请选择已经保存文件的本地目录。");
  std::string cloud_id = text_member(form, "cloudLibraryId");
  // A test library bound to an existing cloud library may name a folder not yet present. It is
  // created here so existing_folder accepts it.
  if (test && !cloud_id.empty() && fs::path(given_path).is_absolute())
    fs::create_directories(given_path);
  fs::path folder = existing_folder(given_path, "请选择已经保存文件的本地目录。");
  std::string name = trimmed(text_member(form, "name"));
  // Without a name, the folder's own name is used and then checked like a typed one.
  if (name.empty()) name = folder.filename().string();
  name = checked_name(name, "请填写资料库名称。");
  // No except id is passed, so the folder may not overlap any saved library.
  require_free_folder(store, folder);

  std::string profile_id = text_member(form, "profileId");
  if (mode == "backup") {
    // Only a connection whose scope is backup is accepted for a backup library.
    auto target = backup_target(store, profile_id);
    if (target.connection.value("scope", "") != "backup")
      refuse("请先添加一个备份位置（OSS 或本地文件夹）。");
  } else if (test) {
    if (profile_id.empty()) refuse("请选择测试连接。");
    auto target = backup_target(store, profile_id);
    // A named cloud library must already exist at the test connection's folder.
    if (!cloud_id.empty() && !RemoteLibrary(target.folder, cloud_id).exists())
      refuse("找不到这个云端资料库，请重新发现后选择。");
  }

  std::string id = new_id("lib");
  json library = libraries::new_library(id, name, category, folder, mode);
  if (mode != "local") {
    library["profileId"] = profile_id;
    // remoteId defaults to the new library id when no cloud library was named.
    library["remoteId"] = cloud_id.empty() ? id : cloud_id;
  }
  if (mode == "backup") library["schedule"] = default_backup_schedule();
  // The layout version stays 0 unless template folders are made. Custom libraries never get them.
  library["directoryLayoutVersion"] = 0;
  if (!text_member(form, "template").empty() && category != "custom") {
    make_folders(library);
    library["directoryLayoutVersion"] = layout_version(category);
  }
  // nextRunAt is computed from the stored schedule, so it must come after the schedule is set.
  library["backupTask"]["nextRunAt"] = next_run_at(library);
  ensure_manifest(store, library);
  libraries::save(store, library);
  add_log(store, "success", "已添加资料库：" + name, id);
  // A test library joined to an existing cloud library runs once right away, after being saved so
  // run_library can find it.
  if (test && !cloud_id.empty()) run_library(store, id);
  arm_schedules(store);
  return changed_snapshot(store);
}

json update_library(Store& store, const json& args) {
  json library = libraries::require(store, text_argument(args, 0, "资料库"));
  const json& changes = object_argument(args, 1);
  bool local = library.value("syncMode", "") == "local";
  bool test = libraries::is_test(library);
  if (changes.contains("name"))
    library["name"] = checked_name(text_member(changes, "name"), "请填写资料库名称。");
  if (changes.contains("schedule")) {
    json schedule = checked_schedule(changes["schedule"], test);
    // A local-only library keeps the other schedule settings, but the kind is always manual.
    if (local) schedule["kind"] = "manual";
    library["schedule"] = schedule;
  }
  // allowDeletes can be true only for a test library; for any other library a request stores
  // false.
  if (changes.contains("allowDeletes"))
    library["allowDeletes"] = test && bool_member(changes, "allowDeletes", false);
  if (changes.contains("excludes")) {
    if (!changes["excludes"].is_array()) refuse("排除规则应为一行一个文件夹或文件。");
    json excludes = json::array();
    std::set<std::string> seen;
    // Each rule is trimmed and cleaned to a relative path. Blank lines are skipped, an invalid one
    // refuses the whole change, and duplicates after cleaning keep their first position.
    for (const auto& line : changes["excludes"]) {
      if (!line.is_string()) refuse("排除规则应为一行一个文件夹或文件。");
      std::string rule = trimmed(line.get<std::string>());
      if (rule.empty()) continue;
      auto cleaned = clean_relative_path(rule);
      if (!cleaned || cleaned->empty())
        refuse("排除规则无效：" + rule + "（请填写资料库里的相对路径）");
      if (seen.insert(*cleaned).second) excludes.push_back(*cleaned);
    }
    library["excludes"] = excludes;
  }
  // Recomputed on every update, since the schedule may have changed.
  library["backupTask"]["nextRunAt"] = next_run_at(library);
  libraries::save(store, library);
  arm_schedules(store);
  return changed_snapshot(store);
}

json attach_backup(Store& store, const json& args) {
  json library = libraries::require(store, text_argument(args, 0, "资料库"));
  if (libraries::is_test(library)) refuse("测试资料库使用双向同步，不能再加入备份。");
  json connection = backup_target(store, text_argument(args, 1, "备份位置")).connection;
  if (connection.value("scope", "") != "backup")
    refuse("请选择一个备份位置（本机对象存储、本地文件夹或移动硬盘）。");
  // When a backup library moves to a different backup location, forget_connection_state runs with
  // ConnectionChange::Place before profileId is replaced.
  if (library.value("syncMode", "") == "backup" &&
      library.value("profileId", "") != connection["id"])
    forget_connection_state(store, library, ConnectionChange::Place);
  library["syncMode"] = "backup";
  library["profileId"] = connection["id"];
  // An existing string remoteId is kept; otherwise the library id names the remote copy.
  if (!library.value("remoteId", json()).is_string()) library["remoteId"] = library["id"];
  // A manual schedule is replaced by the default backup schedule; any other schedule stays.
  if (schedule_kind(library["schedule"]) == "manual")
    library["schedule"] = default_backup_schedule();
  library["backupTask"]["status"] = "idle";
  library["backupTask"]["nextRunAt"] = next_run_at(library);
  libraries::save(store, library);
  add_log(
      store, "success",
      library.value("name", "") + "：已加入备份，备份到「" + connection.value("name", "") + "」",
      library.value("id", ""));
  arm_schedules(store);
  return changed_snapshot(store);
}

json initialize_library(Store& store, const json& args) {
  json library = libraries::require(store, text_argument(args, 0, "资料库"));
  std::string category = library.value("category", "");
  // Categories without standard folders are refused, since nothing would be created.
  if (standard_folders(category).empty()) refuse("自定义资料库没有标准目录。");
  make_folders(library);
  ensure_manifest(store, library);
  library["directoryLayoutVersion"] = layout_version(category);
  libraries::save(store, library);
  return changed_snapshot(store);
}

json create_custom_directory(Store& store, const json& args) {
  json library = libraries::require(store, text_argument(args, 0, "资料库"));
  std::string name = checked_name(text_argument(args, 1, "文件夹名称"), "请填写文件夹名称。");
  // The folder must be a single top-level name. A leading dot would make it a protected path that
  // never syncs.
  if (name.find('/') != name.npos || name.find('\\') != name.npos || name.starts_with('.'))
    refuse("文件夹名称不能包含 / 或 \\，也不能以 . 开头。");
  const json& flag = argument(args, 2);
  // A missing or non-boolean flag means synced.
  bool sync = flag.is_boolean() ? flag.get<bool>() : true;
  if (is_custom(library, name)) refuse("已有同名的自定义文件夹：" + name);
  // The folder is made before the entry is saved, so a failure to create it leaves the settings
  // unchanged.
  fs::create_directories(inside_library(library_root(library), name));
  library["customDirectories"].push_back({{"name", name}, {"path", name}, {"sync", sync}});
  libraries::save(store, library);
  return changed_snapshot(store);
}

json set_directory_sync(Store& store, const json& args) {
  json library = libraries::require(store, text_argument(args, 0, "资料库"));
  auto path = clean_relative_path(text_argument(args, 1, "文件夹"));
  if (!path || path->empty()) refuse("文件夹路径无效。");
  const json& flag = argument(args, 2);
  if (!flag.is_boolean()) refuse("参数无效：缺少同步开关");
  if (!fs::is_directory(inside_library(library_root(library), *path)))
    refuse("找不到这个文件夹：" + *path);
  bool sync = flag.get<bool>();
  bool found = false;
  // A custom folder's own flag is switched. Any other folder goes into directorySync instead.
  for (auto& folder : library["customDirectories"])
    if (folder.value("path", "") == *path) {
      folder["sync"] = sync;
      found = true;
    }
  if (!found) {
    // directorySync holds only folders switched off. Switching one back on drops its entry, and
    // older entries for the path are replaced.
    json kept = json::array();
    for (const auto& folder : library.value("directorySync", json::array()))
      if (folder.value("path", "") != *path) kept.push_back(folder);
    if (!sync) kept.push_back({{"path", *path}, {"sync", false}});
    library["directorySync"] = kept;
  }
  libraries::save(store, library);
  return changed_snapshot(store);
}

json list_files(Store& store, const json& args) {
  json library = libraries::require(store, text_argument(args, 0, "资料库"));
  const json& folder_arg = argument(args, 1);
  // Without a folder argument the whole library is listed recursively; with one, only that
  // folder's direct entries.
  bool whole = !folder_arg.is_string();
  auto folder = clean_relative_path(whole ? "" : folder_arg.get<std::string>());
  if (!folder) refuse("路径无效。");
  fs::path root = library_root(library);
  fs::path start = inside_library(root, *folder);
  if (!fs::is_directory(start)) refuse("找不到这个文件夹：" + *folder);

  // A local-only library is not scanned, so its local entries all come out as local-only.
  FileMap local =
      library.value("syncMode", "") == "local" ? FileMap{} : syncable_files(store, library);
  FileMap base = load_sync_state(store, library.value("id", "")).base;
  json entries = json::array();
  std::set<std::string> present;
  auto add = [&](const fs::directory_entry& entry) {
    std::string path = relative_text(root, entry.path());
    // Hidden entries and links are skipped. In the recursive walk, a skipped folder is not entered
    // either.
    if (is_protected_path(path) || entry.is_symlink()) return false;
    present.insert(path);
    bool directory = entry.is_directory();
    std::error_code error;
    // On error, file_size answers the largest unsigned value, which the cast turns into -1.
    auto size = directory ? 0 : static_cast<std::int64_t>(entry.file_size(error));
    std::string location = directory              ? folder_location(library, path, local, base)
                           : local.contains(path) ? location_of(library, path, local, base)
                                                  : "local-only";
    entries.push_back(
        entry_of(library, path, directory, size, modified_text(entry.path()), location));
    return directory;
  };
  std::error_code error;
  if (whole) {
    // skip_permission_denied leaves out folders that cannot be entered instead of ending the walk.
    fs::recursive_directory_iterator walk(start, fs::directory_options::skip_permission_denied,
                                          error);
    for (fs::recursive_directory_iterator end; !error && walk != end; walk.increment(error))
      if (!add(*walk) && walk->is_directory()) walk.disable_recursion_pending();
  } else {
    for (fs::directory_iterator walk(start, error), end; !error && walk != end;
         walk.increment(error))
      add(*walk);
  }
  // What the other side holds and this computer no longer does.
  std::set<std::string> remote_folders;
  for (const auto& [path, file] : base) {
    std::string parent = parent_text(path);
    if (!whole && parent != *folder) {
      // Base files deeper than the listed folder name the first subfolder below it. Example:
      // listing "a" with base file "a/b/c.md" adds folder "a/b". The '/' check keeps "ab/x" out.
      if (parent.starts_with(*folder) && (folder->empty() || parent[folder->size()] == '/')) {
        std::string below = folder->empty() ? path : path.substr(folder->size() + 1);
        std::string first = below.substr(0, below.find('/'));
        remote_folders.insert(folder->empty() ? first : *folder + "/" + first);
      }
      continue;
    }
    // Base files present locally were already listed, and a local-only library shows nothing
    // remote.
    if (present.contains(path) || library.value("syncMode", "") == "local") continue;
    // A remote-only file takes its size and time from the saved base.
    entries.push_back(entry_of(library, path, false, file.size, file.modified_at, "remote-only"));
  }
  // A remote-only folder is added only when no local entry with that path was listed.
  for (const auto& path : remote_folders)
    if (!present.contains(path) && library.value("syncMode", "") != "local")
      entries.push_back(entry_of(library, path, true, 0, "", "remote-only"));
  return {{"path", *folder}, {"entries", entries}};
}

}  // namespace memory_standin::settings
