/*
 * Reads and writes each library's synchronisation state as one JSON document in the store,
 * restores earlier agreement for paths a run left unsettled, clears connection-bound state and
 * errors when a connection changes, and names this computer. Loading never fails on a malformed
 * document: it skips entries of the wrong type and falls back to defaults.
 */
#include "sync_state.h"

#include <unistd.h>

#include <cstdlib>

namespace memory_standin::settings {
namespace {

// The path is relative to the store: an id "a1" gives "sync/a1.json".
std::string state_file(std::string_view library_id) {
  return "sync/" + std::string(library_id) + ".json";
}

}  // namespace

void keep_earlier_agreement(FileMap& agreed, const FileMap& before,
                            const std::function<bool(const std::string&)>& kept) {
  // Kept paths first lose what the run would have agreed, then take back their earlier entry; a
  // kept path absent from `before` ends with no entry at all.
  std::erase_if(agreed, [&](const auto& file) { return kept(file.first); });
  for (const auto& [path, file] : before)
    if (kept(path)) agreed[path] = file;
}

SyncState load_sync_state(Store& store, std::string_view library_id) {
  json kept = store.read(state_file(library_id), json::object());
  SyncState state;
  // A document that is not an object, such as an array, gives an empty state.
  if (!kept.is_object()) return state;
  state.base_set = kept.value("baseSet", "");
  // A base entry that is not an object is skipped; missing fields read as "" or 0.
  if (kept.contains("base") && kept["base"].is_object())
    for (const auto& [path, file] : kept["base"].items())
      if (file.is_object())
        state.base[path] = {.sha256 = file.value("sha256", ""),
                            .size = file.value("size", std::int64_t{0}),
                            .modified_at = file.value("modifiedAt", "")};
  if (kept.contains("chain") && kept["chain"].is_array())
    for (const auto& id : kept["chain"])
      if (id.is_string()) state.chain.push_back(id.get<std::string>());
  // Kept before the chain was: the agreed set is all this computer knows of it.
  if (state.chain.empty() && !state.base_set.empty()) state.chain.push_back(state.base_set);
  if (kept.contains("conflicts") && kept["conflicts"].is_array())
    state.conflicts = kept["conflicts"];
  if (kept.contains("choices") && kept["choices"].is_object()) state.choices = kept["choices"];
  if (kept.contains("chosenOn") && kept["chosenOn"].is_object()) state.chosen_on = kept["chosenOn"];
  return state;
}

void save_sync_state(Store& store, std::string_view library_id, const SyncState& state) {
  json base = json::object();
  for (const auto& [path, file] : state.base)
    base[path] = {{"sha256", file.sha256}, {"size", file.size}, {"modifiedAt", file.modified_at}};
  store.write(state_file(library_id), {{"baseSet", state.base_set},
                                       {"base", base},
                                       {"chain", state.chain},
                                       {"conflicts", state.conflicts},
                                       {"choices", state.choices},
                                       {"chosenOn", state.chosen_on}});
}

void forget_connection_state(Store& store, json& library, ConnectionChange change) {
  // Only a new place discards base, conflicts and choices; new keys keep them.
  if (change == ConnectionChange::Place) {
    save_sync_state(store, library.value("id", ""), SyncState{});
    library["counts"]["conflicts"] = 0;
    if (library.value("status", "") == "conflict") library["status"] = "idle";
  }
  // Conflicts found at the same place still wait for the user's choice.
  if (library.value("status", "") == "conflict") return;
  // Past the conflict check, an error status on the library and on its backup task goes back to
  // idle.
  if (library.value("status", "") == "error") library["status"] = "idle";
  library["lastError"] = nullptr;
  json& task = library["backupTask"];
  if (task.is_object() && task.value("status", "") == "error") task["status"] = "idle";
}

std::string device_id() {
  // A variable that is set but empty falls through to the host name.
  if (const char* named = std::getenv("QUORL_MEMORY_STANDIN_DEVICE"); named && *named) return named;
  char name[256] = {};
  // The zeroed last byte ends the name even if the host name is cut short; a failure or an empty
  // name gives "Quorl".
  if (::gethostname(name, sizeof name - 1) != 0 || !*name) return "Quorl";
  return name;
}

}  // namespace memory_standin::settings
