#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "store.h"

namespace memory_standin {

using json = nlohmann::json;

// The service's whole status as the pages show it: libraries, storage connections (never their
// secrets), the log, the running transfer, the settings flags and the revision. It answers
// `snapshot` and most changing methods, and is the payload of every "memory-change" event.
json snapshot_of(Store& store);
json snapshot_method(Store& store, const json& args);

// The service-wide preferences ("settings.json"): launchAtLogin, testMode, advanced, timeZone.
json settings_of(Store& store);
void save_settings(Store& store, const json& settings);

// One entry of the log the activity page shows ("logs.json", the newest 200 kept).
void add_log(Store& store, std::string_view level, std::string_view message,
             std::string_view library_id = {});

}  // namespace memory_standin
