/*
 * Reads and writes the service-wide files the Store keeps: preferences, the activity log and
 * storage profiles. It joins them with the libraries and the store's progress, running state and
 * revision into the snapshot the pages receive. Each write also announces a change to the store.
 */
#include "snapshot.h"

#include <unistd.h>

#include <algorithm>

#include "clock_text.h"
#include "ids.h"
#include "json_file.h"
#include "libraries.h"

namespace memory_standin {
namespace {

constexpr std::string_view kProfilesFile = "profiles.json";
constexpr std::string_view kLogsFile = "logs.json";
constexpr std::string_view kSettingsFile = "settings.json";
constexpr std::size_t kKeptLogs = 200;
constexpr std::string_view kVersion = "1.0.0-standin";

std::string device_name() {
  char name[256] = {};
  // One byte is kept back so the name stays zero-terminated; a failed call or empty name gives a
  // fixed fallback name.
  if (::gethostname(name, sizeof name - 1) != 0 || !*name) return "Quorl";
  return name;
}

// A storage connection as the pages may see it: every secret left out.
json shown_profile(const json& kept) {
  return {{"id", kept.value("id", "")},
          {"name", kept.value("name", "")},
          {"kind", kept.value("kind", "local")},
          {"scope", kept.value("scope", "backup")},
          {"localRoot", kept.value("localRoot", "")},
          {"region", kept.value("region", "")},
          {"endpoint", kept.value("endpoint", "")},
          {"bucket", kept.value("bucket", "")},
          {"prefix", kept.value("prefix", "")},
          {"hasCredentials", kept.value("hasCredentials", false)}};
}

}  // namespace

json settings_of(Store& store) {
  json kept = store.read(kSettingsFile, json::object());
  // A file that is not an object counts as empty; only the four known keys are returned, each with
  // its default.
  if (!kept.is_object()) kept = json::object();
  return {{"launchAtLogin", kept.value("launchAtLogin", false)},
          {"testMode", kept.value("testMode", false)},
          {"advanced", kept.value("advanced", false)},
          {"timeZone", kept.value("timeZone", "")}};
}

void save_settings(Store& store, const json& settings) {
  // Writes the given object whole, so callers pass the full settings read by settings_of.
  store.write(kSettingsFile, settings);
  store.changed();
}

void add_log(Store& store, std::string_view level, std::string_view message,
             std::string_view library_id) {
  json logs = array_member(store.read(kLogsFile, json()), "logs");
  logs.push_back({{"id", new_id("log")},
                  {"time", iso_now()},
                  {"level", level},
                  {"message", message},
                  {"libraryId", library_id.empty() ? json(nullptr) : json(library_id)}});
  // Drops the oldest entries: with 201 entries the first one is erased, leaving the newest 200.
  if (logs.size() > kKeptLogs) logs.erase(logs.begin(), logs.end() - kKeptLogs);
  store.write(kLogsFile, {{"logs", logs}});
  store.changed();
}

json snapshot_of(Store& store) {
  json profiles = json::array();
  for (const auto& kept : array_member(store.read(kProfilesFile, json()), "profiles"))
    if (kept.is_object()) profiles.push_back(shown_profile(kept));
  json logs = array_member(store.read(kLogsFile, json()), "logs");
  // Stored oldest first, shown newest first.
  std::reverse(logs.begin(), logs.end());
  json settings = settings_of(store);
  return {{"libraries", libraries::all(store)},
          {"profiles", profiles},
          {"logs", logs},
          {"progress", store.progress},
          {"running", store.running},
          {"testMode", settings["testMode"]},
          {"deviceName", device_name()},
          {"version", kVersion},
          {"launchAtLogin", settings["launchAtLogin"]},
          {"revision", store.revision()}};
}

json snapshot_method(Store& store, const json&) {
  return snapshot_of(store);
}

}  // namespace memory_standin
