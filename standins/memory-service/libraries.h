#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "store.h"

namespace memory_standin::libraries {

using json = nlohmann::json;

// The libraries: each a real folder of files (`localPath`), registered in the data folder's
// "libraries.json" with the members the snapshot shows. The first use makes the default project
// library in the folder the client names (RECALLORY_BRAIN_ROOT), with the standard layout and
// one project to start with.

json all(Store& store);
// Whether the list was ever made: a service that only starts never makes the first library.
bool exist(const Store& store);
// Replaces the list and announces the change.
void save_all(Store& store, const json& list);
std::optional<json> find(Store& store, std::string_view id);
// The library of that identifier, or a refusal the user can act on.
json require(Store& store, std::string_view id);
// Replaces one library (by `id`) and announces the change.
void save(Store& store, const json& library);

std::filesystem::path root(const json& library);
// Where a library keeps the versions its saves replace: the project library's history folder,
// else a hidden folder of the service inside the library.
std::filesystem::path history_root(const json& library);
// Local only or local with a backup; anything else is a test library with two-way sync.
bool is_local_or_backup(const json& library);
bool is_test(const json& library);

// A new library record with every member the snapshot shows at its starting value.
json new_library(std::string id, std::string name, std::string category,
                 const std::filesystem::path& path, std::string sync_mode);
// Makes the standard folders of a project library under its root.
void make_brain_layout(const std::filesystem::path& root);

// A project library's manifest, kept inside the library at ".recallory/brain.json" so it moves
// with the folder: {id, name, version, folders, customFolders, templates, projects,
// exclusions}. Libraries of other categories have none.
std::optional<json> manifest(const json& library);
void save_manifest(Store& store, const json& library, const json& manifest);
json default_templates();
json default_manifest(std::string name);

}  // namespace memory_standin::libraries
