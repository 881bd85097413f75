/*
 * Builds the workspace state for the project libraries and keeps the folders linked to their
 * projects in one JSON file of the store. workspace_state_of walks every library and keeps those
 * of category "brain". For each, it pairs the manifest with its linked folders from
 * external_projects and a customized flag, then adds the service settings. save_external_project
 * reads the whole file, changes one link, writes it back and then announces the change.
 */
#include "workspace_state.h"

#include "libraries.h"
#include "snapshot.h"

namespace memory_standin {
namespace {

constexpr std::string_view kExternalFile = "external-projects.json";

// Whether a manifest departs from what a new library gets.
bool customized(const json& manifest) {
  // The default is built with an empty id, and only the four listed members are compared. A member
  // absent from the manifest reads as null, so it counts as customized whenever the default has a
  // value for it.
  json defaults = libraries::default_manifest("");
  for (auto key : {"folders", "customFolders", "templates", "exclusions"})
    if (manifest.value(key, json()) != defaults[key]) return true;
  return false;
}

}  // namespace

json external_projects(Store& store, std::string_view library_id) {
  // A missing file reads as an empty object. A file or library entry of any other type also yields
  // an empty object, so callers always get an object.
  json kept = store.read(kExternalFile, json::object());
  if (!kept.is_object()) return json::object();
  auto found = kept.find(std::string(library_id));
  return found != kept.end() && found->is_object() ? *found : json::object();
}

void save_external_project(Store& store, std::string_view library_id, std::string_view project_id,
                           std::string_view folder) {
  json kept = store.read(kExternalFile, json::object());
  // A file that is not an object is replaced rather than refused, so a save also repairs it.
  if (!kept.is_object()) kept = json::object();
  json& links = kept[std::string(library_id)];
  if (!links.is_object()) links = json::object();
  // An empty folder unlinks the project. The library's entry stays, possibly as an empty object.
  if (folder.empty())
    links.erase(std::string(project_id));
  else
    links[std::string(project_id)] = folder;
  store.write(kExternalFile, kept);
  // The change is announced only after the new file is written.
  store.changed();
}

json workspace_state_of(Store& store) {
  json brains = json::array();
  json warnings = json::array();
  for (const auto& library : libraries::all(store)) {
    if (library.value("category", "") != "brain") continue;
    std::string id = library.value("id", "");
    auto manifest = libraries::manifest(library);
    // A brain library without a readable manifest is skipped with a warning naming it, or giving
    // its id when it has no name. The other libraries are still listed.
    if (!manifest) {
      warnings.push_back("资料库缺少项目清单，无法读取项目：" + library.value("name", id));
      continue;
    }
    brains.push_back({{"libraryId", id},
                      {"name", library.value("name", "")},
                      {"path", library.value("localPath", "")},
                      {"manifest", *manifest},
                      {"externalProjects", external_projects(store, id)},
                      {"customized", customized(*manifest)}});
  }
  json settings = settings_of(store);
  // The error member is always empty here; problems go into warnings instead.
  return {{"brains", brains},
          {"advanced", settings["advanced"]},
          {"timeZone", settings["timeZone"]},
          {"error", ""},
          {"warnings", warnings}};
}

json workspace_state_method(Store& store, const json&) {
  return workspace_state_of(store);
}

}  // namespace memory_standin
