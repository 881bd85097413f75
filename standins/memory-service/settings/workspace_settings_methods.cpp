/*
 * Lets a user change where a project library keeps each kind of content, its custom folders,
 * project templates and index exclusions, in two steps. A preview method checks the edited
 * settings and compares them with the current manifest. It stores the result, with the manifest it
 * was made against, in a store cache under a new preview id, and returns the differences, folder
 * moves with file counts and warnings. apply_workspace_settings takes that id once, refuses if the
 * manifest changed meanwhile, moves purpose folders, creates custom folders, keeps the replaced
 * manifest and saves the new one. Settings can also come from that kept manifest or an imported
 * configuration file, and be exported in that format.
 */
#include <filesystem>
#include <map>
#include <set>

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
#include "pickers.h"
#include "settings_methods.h"
#include "snapshot.h"
#include "workspace_state.h"

namespace memory_standin::settings {
namespace {

// The purposes that each need a folder of their own; a purpose missing from given settings
// defaults to a folder named after the purpose.
constexpr const char* kPurposes[] = {"inbox",    "conversations", "memory", "knowledge",
                                     "skills",   "ideas",         "docs",   "attachments",
                                     "projects", "history"};
// Written as "format" into exported files; an imported file carrying it has its settings unwrapped
// from "settings".
constexpr std::string_view kConfigurationFormat = "cairn-configuration";
// Relative to the library root; each apply overwrites it with the manifest it replaced.
constexpr std::string_view kPreviousManifest = ".recallory/brain.previous.json";

// One pending preview: "before" is compared with the live manifest at apply time, "after" is the
// full manifest to save.
struct SettingsPreview {
  std::string library_id;
  json before;  // the manifest the preview was made against
  json after;
};
using SettingsPreviews = std::map<std::string, SettingsPreview>;

// "exclusions" is preferred over "indexExclusions"; a preview writes both keys, so either one can
// be read back.
json exclusions_of(const json& manifest) {
  for (const char* key : {"exclusions", "indexExclusions"})
    if (manifest.contains(key) && manifest[key].is_array()) return manifest[key];
  return json::array();
}

// The four editable parts of a project library's manifest.
json settings_part(const json& manifest) {
  return {{"folders", manifest.value("folders", json::object())},
          {"customFolders", manifest.value("customFolders", json::array())},
          {"templates", manifest.value("templates", json::array())},
          {"exclusions", exclusions_of(manifest)}};
}

// Refused when the value is not a string, or when clean_relative_path gives nothing or an empty
// path; the cleaned form is returned.
std::string checked_relative(const json& value, const std::string& what) {
  if (!value.is_string()) refuse(what + "无效。");
  auto cleaned = clean_relative_path(value.get<std::string>());
  if (!cleaned || cleaned->empty()) refuse(what + "无效：" + value.get<std::string>());
  return *cleaned;
}

// Only a real JSON true counts; a missing key, a string "true" or a number all give false.
bool flag(const json& object, const char* key) {
  return object.contains(key) && object[key].is_boolean() && object[key].get<bool>();
}

// The settings as the user edited them, checked; refuses the first problem with its place.
json checked_settings(const json& given) {
  if (!given.is_object()) refuse("参数无效：需要设置内容");
  json folders = json::object();
  std::set<std::string> used;
  const json& given_folders = given.value("folders", json::object());
  for (const char* purpose : kPurposes) {
    // A missing or non-object "folders" means every purpose takes its default folder.
    json value = given_folders.is_object() && given_folders.contains(purpose)
                     ? given_folders[purpose]
                     : json(purpose);
    std::string folder = checked_relative(value, std::string("文件夹位置（") + purpose + "）");
    // The used set is shared with the custom folders below, so no purpose or custom folder may
    // take the same cleaned path as another.
    if (!used.insert(folder).second) refuse("两个用途不能使用同一个文件夹：" + folder);
    folders[purpose] = folder;
  }
  json custom = json::array();
  for (const auto& entry : given.value("customFolders", json::array())) {
    if (!entry.is_object()) refuse("自定义文件夹无效。");
    std::string name = trimmed(entry.value("name", ""));
    if (name.empty() || character_count(name) > 80) refuse("自定义文件夹需要 1 到 80 个字的名称。");
    std::string path =
        checked_relative(entry.value("path", json()), "自定义文件夹「" + name + "」的位置");
    if (!used.insert(path).second) refuse("这个文件夹已被其他用途使用：" + path);
    custom.push_back({{"name", name},
                      {"path", path},
                      {"indexed", flag(entry, "indexed")},
                      {"agentReadable", flag(entry, "agentReadable")},
                      {"backup", flag(entry, "backup")}});
  }
  json templates = json::array();
  std::set<std::string> ids;
  const json& given_templates = given.value("templates", json::array());
  // A missing, non-array or empty template list is refused; at least one template must remain.
  if (!given_templates.is_array() || given_templates.empty()) refuse("至少需要一个项目模板。");
  for (const auto& entry : given_templates) {
    if (!entry.is_object()) refuse("项目模板无效。");
    std::string id = trimmed(entry.value("id", ""));
    std::string name = trimmed(entry.value("name", ""));
    if (id.empty() || name.empty()) refuse("每个项目模板都需要编号和名称。");
    // Template ids must be unique; names may repeat.
    if (!ids.insert(id).second) refuse("项目模板编号重复：" + id);
    json sub = json::array();
    for (const auto& folder : entry.value("folders", json::array()))
      sub.push_back(checked_relative(folder, "模板「" + name + "」的文件夹"));
    templates.push_back({{"id", id}, {"name", name}, {"folders", sub}});
  }
  json exclusions = json::array();
  for (const auto& entry : given.value("exclusions", json::array())) {
    // Blank string entries are dropped without a message; every other entry, non-strings included,
    // must be a valid relative path.
    if (entry.is_string() && trimmed(entry.get<std::string>()).empty()) continue;
    exclusions.push_back(checked_relative(entry, "索引排除"));
  }
  return {{"folders", folders},
          {"customFolders", custom},
          {"templates", templates},
          {"exclusions", exclusions}};
}

// Counts regular files at any depth; a missing folder, or the first walk error, ends the count
// with what was found so far, so a missing folder gives 0.
std::size_t files_under(const fs::path& folder) {
  std::size_t count = 0;
  std::error_code error;
  for (fs::recursive_directory_iterator walk(folder, error), end; !error && walk != end;
       walk.increment(error))
    if (walk->is_regular_file()) ++count;
  return count;
}

// Strings are shown as they are and arrays of only strings one per line; anything else is indented
// JSON with invalid UTF-8 replaced. An empty array gives an empty text.
std::string shown(const json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_array() &&
      std::all_of(value.begin(), value.end(), [](const json& v) { return v.is_string(); })) {
    std::string text;
    for (const auto& item : value) text += (text.empty() ? "" : "\n") + item.get<std::string>();
    return text;
  }
  return value.dump(2, ' ', false, json::error_handler_t::replace);
}

json make_preview(Store& store, const json& library, const json& manifest, const json& given) {
  json after_settings = checked_settings(given);
  json before_settings = settings_part(manifest);
  fs::path root = library_root(library);
  json details = json::array();
  json changes = json::array();
  json warnings = json::array();
  for (const char* purpose : kPurposes) {
    // A purpose absent from the current manifest is taken to live in the folder of its own name,
    // matching the default in checked_settings.
    std::string from = before_settings["folders"].value(purpose, purpose);
    std::string to = after_settings["folders"][purpose];
    if (from == to) continue;
    details.push_back(
        {{"setting", std::string("folders.") + purpose}, {"before", from}, {"after", to}});
    auto count = files_under(root / from);
    changes.push_back({{"from", from}, {"to", to}, {"files", count}});
    // Only a non-empty existing target is warned about, since move_folder merges into it and
    // refuses on clashing names.
    if (fs::exists(root / to) && files_under(root / to) > 0)
      warnings.push_back("「" + to + "」已有文件，" + from +
                         " 里的文件会并入其中；同名文件不会被覆盖。");
  }
  // These three are compared as whole values, so a single changed template lists the entire before
  // and after lists.
  for (const char* key : {"customFolders", "templates", "exclusions"})
    if (before_settings[key] != after_settings[key])
      details.push_back({{"setting", key},
                         {"before", shown(before_settings[key])},
                         {"after", shown(after_settings[key])}});

  // Starting from the whole manifest keeps any key outside the four settings unchanged.
  json after = manifest;
  for (auto& [key, value] : after_settings.items()) after[key] = value;
  // Mirrored under the other exclusions key so both spellings hold the new list.
  after["indexExclusions"] = after_settings["exclusions"];
  std::string id = new_id("preview");
  // The preview stays in the cache under its id until an apply takes it.
  store.cache<SettingsPreviews>("settings.workspace-previews")[id] = {library.value("id", ""),
                                                                      manifest, after};
  return {{"id", id}, {"details", details}, {"changes", changes}, {"warnings", warnings}};
}

// Fills the library out parameter and returns its manifest; libraries without one are refused.
json brain_manifest(Store& store, std::string_view id, json& library) {
  library = libraries::require(store, id);
  auto manifest = libraries::manifest(library);
  if (!manifest) refuse("只有项目资料库有这些设置。");
  return *manifest;
}

// Moves a folder's content into its new place without overwriting anything; refuses before
// moving when a name is taken on both sides.
void move_folder(const fs::path& from, const fs::path& to) {
  // Nothing to move: the new folder is just created.
  if (!fs::exists(from)) {
    fs::create_directories(to);
    return;
  }
  // With no target, the whole folder is renamed in one step after creating the target's parents.
  if (!fs::exists(to)) {
    fs::create_directories(to.parent_path());
    fs::rename(from, to);
    return;
  }
  // All names are checked before anything moves, so a clash anywhere refuses with nothing moved.
  for (const auto& entry : fs::directory_iterator(from))
    if (fs::exists(to / entry.path().filename()))
      refuse("「" + (to / entry.path().filename()).string() + "」已存在，没有移动任何文件。");
  for (const auto& entry : fs::directory_iterator(from))
    fs::rename(entry.path(), to / entry.path().filename());
  std::error_code ignored;
  // The emptied source is removed; if removal fails (for instance it is not empty) the error is
  // ignored and the folder stays.
  fs::remove(from, ignored);
}

}  // namespace

json preview_workspace_settings(Store& store, const json& args) {
  const json& form = object_argument(args, 0);
  json library;
  json manifest = brain_manifest(store, text_member(form, "libraryId"), library);
  if (!form.contains("settings")) refuse("参数无效：需要设置内容");
  return make_preview(store, library, manifest, form["settings"]);
}

// Only the four settings parts of the kept manifest are offered, so other manifest keys stay as
// they are now.
json preview_previous_workspace_settings(Store& store, const json& args) {
  json library;
  json manifest = brain_manifest(store, text_argument(args, 0, "资料库"), library);
  json previous = read_json(library_root(library) / std::string(kPreviousManifest), nullptr);
  if (!previous.is_object()) refuse("没有可恢复的上一份设置。");
  return make_preview(store, library, manifest, settings_part(previous));
}

json preview_workspace_configuration(Store& store, const json& args) {
  json library;
  json manifest = brain_manifest(store, text_argument(args, 0, "资料库"), library);
  auto chosen = Pickers(store.data_dir()).configuration_file();
  if (!chosen) refuse(chosen.error());
  // A cancelled picker answers null, with no preview made.
  if (!*chosen) return nullptr;
  json file = read_json(**chosen, nullptr);
  if (!file.is_object()) refuse("这个文件不是配置文件：" + **chosen);
  // An exported file is unwrapped to its "settings"; any other JSON object is taken as the
  // settings themselves.
  if (file.value("format", "") == kConfigurationFormat)
    file = file.value("settings", json::object());
  return make_preview(store, library, manifest, file);
}

json apply_workspace_settings(Store& store, const json& args) {
  std::string id = text_argument(args, 0, "预览");
  auto& previews = store.cache<SettingsPreviews>("settings.workspace-previews");
  auto found = previews.find(id);
  if (found == previews.end()) refuse("这个预览已过期，请重新预览设置变更。");
  // Copied and erased before any check, so a preview id can be used once even when this apply then
  // refuses.
  SettingsPreview preview = found->second;
  previews.erase(found);
  json library;
  json manifest = brain_manifest(store, preview.library_id, library);
  // Any change to the manifest since the preview, even outside the settings, refuses the apply.
  if (manifest != preview.before) refuse("配置在预览后已经变化，请重新预览。");
  fs::path root = library_root(library);
  for (const char* purpose : kPurposes) {
    // Source folders are read from the preview's manifest, which the check above found equal to
    // the current one.
    std::string from = preview.before.value("folders", json::object()).value(purpose, purpose);
    std::string to = preview.after["folders"][purpose];
    if (from != to) move_folder(inside_library(root, from), inside_library(root, to));
  }
  for (const auto& custom : preview.after["customFolders"])
    fs::create_directories(inside_library(root, custom["path"].get<std::string>()));
  // The replaced manifest is kept before the new one is saved, so
  // preview_previous_workspace_settings can offer it back.
  write_json(root / std::string(kPreviousManifest), preview.before);
  libraries::save_manifest(store, library, preview.after);
  // Indexes are dropped since folders and exclusions may have changed.
  forget_indexes(store);
  add_log(store, "success", library.value("name", "") + "：设置已应用", library.value("id", ""));
  return workspace_state_of(store);
}

json export_workspace_configuration(Store& store, const json& args) {
  json library;
  json manifest = brain_manifest(store, text_argument(args, 0, "资料库"), library);
  auto chosen = Pickers(store.data_dir()).export_directory();
  if (!chosen) refuse(chosen.error());
  // A cancelled picker answers false and writes nothing.
  if (!*chosen) return false;
  fs::path folder = existing_folder(**chosen, "请选择保存配置的文件夹。");
  // The name carries the library name and a compact time, and free_name avoids any file already in
  // the folder.
  std::string name = free_name(
      file_name_from(library.value("name", "资料库")) + " 配置 " + compact_now() + ".json",
      [&](const std::string& candidate) { return fs::exists(folder / candidate); });
  write_json(folder / name, {{"format", kConfigurationFormat},
                             {"version", 1},
                             {"exportedAt", iso_now()},
                             {"library", library.value("name", "")},
                             {"settings", settings_part(manifest)}});
  add_log(store, "success", "配置已导出：" + (folder / name).string(), library.value("id", ""));
  return true;
}

}  // namespace memory_standin::settings
