/*
 * Keeps the list of libraries as JSON records in "libraries.json" in the service's data folder,
 * through the Store. all() is where every read starts, and the first read ever builds a default
 * project library. find, require and save all go through all(), so any of them can start that
 * first run. A project ("brain") library also has a manifest inside its own folder: manifest()
 * reads it, save_manifest() writes it, and history_root() takes its history folder from it. Both
 * save_all and save_manifest call store.changed() after they write.
 */
#include "libraries.h"

#include "arguments.h"
#include "clock_text.h"
#include "ids.h"
#include "json_file.h"
#include "standard_layouts.h"

namespace memory_standin::libraries {
namespace {

constexpr std::string_view kFile = "libraries.json";
constexpr std::string_view kManifestPath = ".recallory/brain.json";
constexpr std::string_view kDefaultId = "default";

// The first run: the default project library where the client keeps it, with one project.
json first_list(Store& store) {
  // The default library takes the brain root from the Store's places and registers it as a local
  // library with the id "default".
  auto path = store.places().brain_root;
  make_brain_layout(path);
  json library = new_library(std::string(kDefaultId), "我的资料库", "brain", path, "local");
  // A folder that already holds a readable manifest keeps it and its projects; a new manifest with
  // one starter project is written only when none can be read.
  if (!manifest(library)) {
    json made = default_manifest("我的资料库");
    made["projects"].push_back({{"id", "default"},
                                {"name", "默认项目"},
                                {"status", "active"},
                                {"path", "projects/default"},
                                {"templateId", "general"},
                                {"createdAt", iso_now()}});
    std::filesystem::create_directories(path / "projects" / "default");
    write_json(path / kManifestPath, made);
  }
  json list = json::array({library});
  store.write(kFile, {{"libraries", list}});
  return list;
}

}  // namespace

json all(Store& store) {
  // The null fallback tells "never made" apart from a made but empty list, so a saved empty array
  // stays empty and is never rebuilt by first_list.
  json kept = store.read_kept(kFile, json());
  if (kept.is_null()) return first_list(store);
  // A file that exists but has no "libraries" array is refused, not rebuilt, so the first run
  // never writes over damaged data.
  if (!kept.contains("libraries") || !kept["libraries"].is_array())
    refuse("资料文件已损坏，请检查资料目录（未做任何修改）：" + std::string(kFile));
  return kept["libraries"];
}

bool exist(const Store& store) {
  std::error_code error;
  // Only checks that the file exists and never calls all(), so asking never creates the first
  // library; any error checking the path counts as absent.
  return std::filesystem::exists(store.data_dir() / kFile, error);
}

void save_all(Store& store, const json& list) {
  store.write(kFile, {{"libraries", list}});
  store.changed();
}

std::optional<json> find(Store& store, std::string_view id) {
  // Returns the first record whose id matches. A record without an id compares as "", so
  // find(store, "") can match it.
  for (const auto& library : all(store))
    if (library.value("id", "") == id) return library;
  return std::nullopt;
}

json require(Store& store, std::string_view id) {
  auto found = find(store, id);
  if (!found) refuse("资料库不存在：" + std::string(id));
  return *found;
}

void save(Store& store, const json& library) {
  json list = all(store);
  bool replaced = false;
  // Every entry with a matching id is replaced, duplicates included; when none matches, the record
  // is added at the end. Example: ids [a, b] and save(b') gives [a, b'], while save(c) gives [a,
  // b, c].
  for (auto& entry : list)
    if (entry.value("id", "") == library.value("id", "")) {
      entry = library;
      replaced = true;
    }
  if (!replaced) list.push_back(library);
  save_all(store, list);
}

std::filesystem::path root(const json& library) {
  return std::filesystem::path(library.value("localPath", ""));
}

std::filesystem::path history_root(const json& library) {
  if (auto kept = manifest(library)) {
    json folders = kept->value("folders", json::object());
    // When "folders" is not an object, or has no "history" entry, the folder name falls back to
    // "history" under the root.
    std::string folder = folders.is_object() ? folders.value("history", "history") : "history";
    return root(library) / folder;
  }
  // Used when the library is not a brain library or its manifest is missing or not a JSON object.
  return root(library) / ".recallory" / "history";
}

bool is_local_or_backup(const json& library) {
  std::string mode = library.value("syncMode", "");
  return mode == "local" || mode == "backup";
}

bool is_test(const json& library) {
  // Any syncMode other than "local" or "backup" counts as a test library, and so does a missing or
  // empty one.
  return !is_local_or_backup(library);
}

json new_library(std::string id, std::string name, std::string category,
                 const std::filesystem::path& path, std::string sync_mode) {
  // Brain libraries start at directory layout version 2 and all others at 1.
  bool brain = category == "brain";
  return {{"id", std::move(id)},
          {"name", std::move(name)},
          {"category", std::move(category)},
          {"syncMode", std::move(sync_mode)},
          {"localPath", path.string()},
          {"status", "idle"},
          {"lastSync", ""},
          {"lastError", ""},
          {"profileId", ""},
          {"schedule",
           {{"kind", "manual"},
            {"time", "22:00"},
            {"timeZone", ""},
            {"weekday", 1},
            {"intervalMinutes", 60},
            {"windowStart", 1},
            {"windowEnd", 6}}},
          {"allowDeletes", false},
          {"excludes", json::array()},
          {"customDirectories", json::array()},
          {"directoryLayoutVersion", brain ? 2 : 1},
          {"counts", {{"conflicts", 0}, {"uploaded", 0}}},
          {"backupTask",
           {{"status", "idle"},
            {"sourceWait", false},
            {"nextRunAt", ""},
            {"retryAt", ""},
            {"lastSuccessAt", ""}}},
          {"remoteId", ""},
          {"createdAt", iso_now()}};
}

void make_brain_layout(const std::filesystem::path& root) {
  for (const auto& folder : standard_folders("brain"))
    std::filesystem::create_directories(root / folder);
}

std::optional<json> manifest(const json& library) {
  // Only brain libraries have a manifest. A missing file, a file that is not JSON, or JSON that is
  // not an object all give nothing.
  if (library.value("category", "") != "brain") return std::nullopt;
  json kept = read_json(root(library) / kManifestPath, json());
  if (!kept.is_object()) return std::nullopt;
  return kept;
}

void save_manifest(Store& store, const json& library, const json& manifest) {
  // Writes into the library's own folder, not the Store's data folder, and then announces the
  // change through the Store.
  write_json(root(library) / kManifestPath, manifest);
  store.changed();
}

json default_templates() {
  return json::array({
      {{"id", "general"}, {"name", "通用项目"}, {"folders", json::array()}},
      {{"id", "development"}, {"name", "研发项目"}, {"folders", {"specs", "deliverables"}}},
      {{"id", "research"}, {"name", "研究项目"}, {"folders", {"sources", "analysis"}}},
      {{"id", "operations"}, {"name", "运营项目"}, {"folders", {"campaigns", "reports"}}},
      {{"id", "production"},
       {"name", "制作项目"},
       {"folders", {"plans", "assets", "production", "reviews", "deliverables"}}},
  });
}

json default_manifest(std::string name) {
  json folders = json::object();
  // Each purpose maps to a folder of the same name; history_root and callers that look up these
  // keys rely on this.
  for (auto purpose : {"inbox", "conversations", "memory", "knowledge", "skills", "ideas", "docs",
                       "attachments", "projects", "history"})
    folders[purpose] = purpose;
  // Each call gets a new id from new_id("brain"), so two default manifests never share one.
  return {{"id", new_id("brain")},
          {"name", std::move(name)},
          {"version", 2},
          {"folders", folders},
          {"customFolders", json::array()},
          {"templates", default_templates()},
          {"projects", json::array()},
          {"exclusions", json::array()}};
}

}  // namespace memory_standin::libraries
