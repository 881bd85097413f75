/*
 * Handles the workspace methods that create project libraries and projects inside them, edit
 * projects, save service-wide preferences and move a library to a new folder. Each public method
 * reads its form from the first argument and refuses with a user-facing message at the first bad
 * value. It then writes through the library helpers or the settings store, adds a log line for
 * creations and moves, and answers with the workspace state. Projects live in the manifest's
 * "projects" array: brain_of loads that manifest and guarantees the array before create_project or
 * update_project reads or extends it, and both save the whole manifest back.
 */
#include <filesystem>

#include "arguments.h"
#include "catalogue_index.h"
#include "clock_text.h"
#include "common.h"
#include "content_rules.h"
#include "folder_rules.h"
#include "ids.h"
#include "json_file.h"
#include "libraries.h"
#include "library_files.h"
#include "library_paths.h"
#include "schedule.h"
#include "settings_methods.h"
#include "snapshot.h"
#include "workspace_state.h"

namespace memory_standin::settings {
namespace {

constexpr std::size_t kProjectNameLimit = 100;

// Trims before checking, so a name of only spaces counts as empty and is refused, and the trimmed
// text is what gets stored.
std::string checked_project_name(std::string_view given) {
  std::string name = trimmed(given);
  if (name.empty()) refuse("请填写名称。");
  if (character_count(name) > kProjectNameLimit) refuse("名称最多 100 个字。");
  return name;
}

// Puts the library's manifest into the out parameter and returns the library itself; a library
// without a manifest is refused. A missing or non-array "projects" is replaced by an empty array,
// so callers can loop over it and push_back without further checks.
json brain_of(Store& store, std::string_view id, json& manifest) {
  json library = libraries::require(store, id);
  auto found = libraries::manifest(library);
  if (!found) refuse("只有项目资料库可以管理项目。");
  manifest = *found;
  if (!manifest.contains("projects") || !manifest["projects"].is_array())
    manifest["projects"] = json::array();
  return library;
}

// Returns a reference into the caller's manifest, so edits made through it are in the manifest the
// caller later saves; the first project with a matching id wins.
json& project_in(json& manifest, std::string_view id) {
  for (auto& project : manifest["projects"])
    if (project.value("id", "") == id) return project;
  refuse("找不到这个项目，请刷新后重试。");
}

// An empty text means no linked folder and is passed back empty; anything else must be an absolute
// path to an existing directory.
std::string linked_folder(std::string_view given) {
  std::string folder = trimmed(given);
  if (folder.empty()) return folder;
  if (!fs::path(folder).is_absolute() || !fs::is_directory(folder))
    refuse("找不到这个工程目录：" + folder);
  return folder;
}

// Empty only when the folder opened without error and yielded no entry; a missing or unreadable
// folder sets the error and so counts as not empty.
bool folder_is_empty(const fs::path& folder) {
  std::error_code error;
  return fs::directory_iterator(folder, error) == fs::directory_iterator() && !error;
}

// Copies every file of the library, each read back against its digest.
void copy_checked(const fs::path& from, const fs::path& to) {
  std::error_code error;
  fs::create_directories(to);
  // The walk stops at the first error, which is reported after the loop. Symbolic links are
  // neither followed nor copied, and entries that are neither folders nor regular files are
  // skipped.
  for (fs::recursive_directory_iterator walk(from, error), end; !error && walk != end;
       walk.increment(error)) {
    auto relative = walk->path().lexically_relative(from);
    if (walk->is_symlink()) continue;
    if (walk->is_directory()) {
      fs::create_directories(to / relative);
      continue;
    }
    if (!walk->is_regular_file()) continue;
    std::string bytes = read_file(walk->path());
    write_text(to / relative, bytes);
    // The copy is read back from disk and its SHA-256 compared with the bytes read from the
    // source, so a short or altered write refuses the whole copy.
    if (file_sha256(to / relative) != bytes_sha256(bytes))
      refuse("复制校验不一致：" + relative.generic_string());
  }
  if (error) refuse("无法读取资料库目录：" + error.message());
}

}  // namespace

json create_brain(Store& store, const json& args) {
  const json& form = object_argument(args, 0);
  std::string name = checked_project_name(text_member(form, "name"));
  fs::path folder = existing_folder(text_member(form, "path"),
                                    "选择一个空文件夹，用来保存项目笔记、资料和记忆。");
  require_free_folder(store, folder);
  // The library record is built before the emptiness check so that libraries::manifest can tell
  // whether the chosen folder already holds a manifest.
  json library = libraries::new_library(new_id("lib"), name, "brain", folder, "local");
  // A folder that already holds a project library (moved here, or kept from before) is taken
  // as it is; anything else must be empty.
  if (!libraries::manifest(library)) {
    if (!folder_is_empty(folder)) refuse("请选择一个空文件夹，用来保存项目笔记、资料和记忆。");
    // Only a folder with no manifest gets the standard layout and a default manifest named after
    // the library.
    libraries::make_brain_layout(folder);
    libraries::save_manifest(store, library, libraries::default_manifest(name));
  }
  libraries::save(store, library);
  add_log(store, "success", "资料库已创建：" + name, library.value("id", ""));
  return workspace_state_of(store);
}

json create_project(Store& store, const json& args) {
  const json& form = object_argument(args, 0);
  json manifest;
  json library = brain_of(store, text_member(form, "libraryId"), manifest);
  std::string request = text_member(form, "requestId");
  // The same dialog sending again (its answer was lost) makes no second project.
  if (!request.empty())
    for (const auto& project : manifest["projects"])
      if (project.value("requestId", "") == request) return workspace_state_of(store);
  // The name is checked after the repeated-request lookup, so a replayed request answers with the
  // state even though its name now matches an existing project.
  std::string name = checked_project_name(text_member(form, "name"));
  for (const auto& project : manifest["projects"])
    if (project.value("name", "") == name) refuse("已有同名项目：" + name);
  // A missing or empty templateId falls back to "general", which still has to be listed in the
  // manifest's templates.
  std::string template_id = text_member(form, "templateId", "general");
  if (template_id.empty()) template_id = "general";
  json chosen;
  for (const auto& entry : array_member(manifest, "templates"))
    if (entry.value("id", "") == template_id) chosen = entry;
  if (chosen.is_null()) refuse("找不到这个项目模板：" + template_id);
  // The linked folder is checked before anything is created, so a bad path leaves no folders
  // behind.
  std::string external = linked_folder(text_member(form, "externalPath"));

  fs::path root = libraries::root(library);
  // The projects folder comes from folders.projects in the manifest, defaulting to "projects".
  std::string projects = manifest.value("folders", json::object()).value("projects", "projects");
  // free_name is given a test for "already exists under the projects folder", so the folder name
  // derived from the project name does not reuse an existing folder.
  std::string folder = free_name(file_name_from(name), [&](const std::string& candidate) {
    return fs::exists(root / projects / candidate);
  });
  std::string path = projects + "/" + folder;
  fs::create_directories(inside_library(root, path));
  // Template folder entries that are not strings are skipped.
  for (const auto& sub : array_member(chosen, "folders"))
    if (sub.is_string())
      fs::create_directories(inside_library(root, path + "/" + sub.get<std::string>()));
  std::string id = new_id("proj");
  manifest["projects"].push_back({{"id", id},
                                  {"name", name},
                                  {"status", "active"},
                                  {"path", path},
                                  {"templateId", template_id},
                                  {"createdAt", iso_now()},
                                  {"requestId", request}});
  libraries::save_manifest(store, library, manifest);
  // The external folder is linked only after the manifest holding the new project id has been
  // saved.
  if (!external.empty()) save_external_project(store, library.value("id", ""), id, external);
  add_log(store, "success", "项目已创建：" + name, library.value("id", ""));
  return workspace_state_of(store);
}

json update_project(Store& store, const json& args) {
  const json& form = object_argument(args, 0);
  json manifest;
  json library = brain_of(store, text_member(form, "libraryId"), manifest);
  std::string id = text_member(form, "projectId");
  json& project = project_in(manifest, id);
  // A form with "status" changes only the status; without it the form renames, and relinks when
  // "externalPath" is present.
  if (form.contains("status")) {
    std::string status = text_member(form, "status");
    if (status != "active" && status != "archived") refuse("项目状态无效：" + status);
    project["status"] = status;
  } else {
    std::string name = checked_project_name(text_member(form, "name"));
    // The project's own entry is excluded, so saving with an unchanged name passes.
    for (const auto& other : manifest["projects"])
      if (other.value("id", "") != id && other.value("name", "") == name)
        refuse("已有同名项目：" + name);
    project["name"] = name;
    if (form.contains("externalPath"))
      save_external_project(store, library.value("id", ""), id,
                            linked_folder(text_member(form, "externalPath")));
  }
  libraries::save_manifest(store, library, manifest);
  return workspace_state_of(store);
}

json save_workspace_preferences(Store& store, const json& args) {
  const json& form = object_argument(args, 0);
  json settings = settings_of(store);
  if (form.contains("advanced")) settings["advanced"] = bool_member(form, "advanced", false);
  // Only keys present in the form change; other settings keep their stored values.
  if (form.contains("timeZone")) {
    std::string zone = trimmed(text_member(form, "timeZone"));
    // Empty clears the zone and "UTC" is taken as is. Any other name is refused if it contains
    // ".." or starts with "/", and otherwise must name a file under /usr/share/zoneinfo.
    if (!zone.empty() && zone != "UTC" &&
        (zone.find("..") != zone.npos || zone.starts_with('/') ||
         !fs::is_regular_file("/usr/share/zoneinfo/" + zone)))
      refuse("时区无效：" + zone + "（例如 Asia/Shanghai）");
    settings["timeZone"] = zone;
  }
  save_settings(store, settings);
  return workspace_state_of(store);
}

// Drops the cached indexes and announces a change; answers true rather than the workspace state.
json refresh_knowledge(Store& store, const json&) {
  forget_indexes(store);
  store.changed();
  return true;
}

json relocate_brain(Store& store, const json& args) {
  const json& form = object_argument(args, 0);
  json library = libraries::require(store, text_member(form, "libraryId"));
  fs::path from = library_root(library);
  fs::path destination = trimmed(text_member(form, "destination"));
  if (destination.empty() || !destination.is_absolute()) refuse("请选择新的资料库位置。");
  // weakly_canonical resolves ".." and links in the part that exists, so the nesting test below
  // compares real locations.
  destination = fs::weakly_canonical(destination);
  if (fs::exists(destination) && (!fs::is_directory(destination) || !folder_is_empty(destination)))
    refuse("请选择一个空文件夹作为新位置。");
  // Either folder inside the other is refused; copying into the source would walk the files being
  // created.
  if (is_inside(destination, from) || is_inside(from, destination))
    refuse("新位置不能在原资料库目录里面。");
  require_free_folder(store, destination, library.value("id", ""));
  // Recorded before copying so the rollback removes only a folder this call created, never a
  // pre-existing empty one.
  bool made = !fs::exists(destination);
  try {
    copy_checked(from, destination);
  } catch (...) {
    // Nothing switches on a failed copy; a folder this move made is taken away again.
    std::error_code ignored;
    if (made) fs::remove_all(destination, ignored);
    throw;
  }
  // The library is switched to the new folder only after every file was copied and verified; the
  // original folder stays on disk.
  library["localPath"] = destination.string();
  libraries::save(store, library);
  // Cached indexes are dropped because they hold the old location's paths.
  forget_indexes(store);
  add_log(store, "success",
          "资料库已迁移到 " + destination.string() + "，原文件夹已保留：" + from.string(),
          library.value("id", ""));
  return workspace_state_of(store);
}

}  // namespace memory_standin::settings
