#pragma once

#include <filesystem>
#include <string_view>

#include <nlohmann/json.hpp>

#include "store.h"

namespace memory_standin::settings {

using json = nlohmann::json;

// The storage connections, kept in "profiles.json" ({"profiles": [...]}); the snapshot shows
// them without their secrets.
json load_connections(Store& store);
void save_connections(Store& store, const json& connections);
// The connection of that identifier; refuses when missing.
json find_connection(Store& store, std::string_view id);

// A connection this machine can reach and the folder where it keeps libraries.
struct StorageTarget {
  json connection;
  std::filesystem::path folder;
};

// Where a connection keeps libraries, checked as each use checks it: a local folder (or
// removable disk) must be there, the object store's bucket must answer to the saved keys.
// Every other provider is refused.
std::filesystem::path storage_folder(Store& store, const json& connection);

// Refuses a provider this machine cannot reach.
[[noreturn]] void refuse_unserved_provider(std::string_view kind);

// The connection as a place for backups or synchronisation: refuses a missing one and one
// `storage_folder` refuses.
StorageTarget backup_target(Store& store, std::string_view id);

// Whether two saved forms of one connection lead to the same place, and whether they reach it
// with the same keys.
bool same_place(const json& before, const json& after);
bool same_access(const json& before, const json& after);

}  // namespace memory_standin::settings
