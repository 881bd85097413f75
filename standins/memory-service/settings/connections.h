#pragma once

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

// Only a local folder (or removable disk) can hold backups on this machine; every other
// provider is refused with this text.
[[noreturn]] void refuse_cloud_provider();
// The connection as a place for backups: refuses a missing one, another provider, and a folder
// that is not there (a removable disk that is not plugged in).
json backup_target(Store& store, std::string_view id);

}  // namespace memory_standin::settings
