#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "remote_library.h"
#include "store.h"

namespace memory_standin::settings {

using json = nlohmann::json;

// What this computer knows of a library's backup or synchronisation, kept in
// "sync/<library id>.json": the set it last agreed with (its base), the conflicts found by the
// last run and the user's choices for them, applied by the next run.
struct SyncState {
  std::string base_set;
  FileMap base;
  // The sets this computer agreed on and those they were made from, `base_set` first, back as
  // far as it has known them: the way to a state both sides share even where the other side's
  // sets no longer tell it (one of them damaged).
  std::vector<std::string> chain;
  // Each {path, localChanged, versions, localSha256, remoteSha256}.
  json conflicts = json::array();
  // Path to "local", "both" or the digest of the version to keep.
  json choices = json::object();
  // Path to the two sides the choice was made on ({localSha256, remoteSha256}, "" where there
  // was no file): a choice holds only while both sides are still as the user saw them.
  json chosen_on = json::object();
};

SyncState load_sync_state(Store& store, std::string_view library_id);

// For the paths a run did not settle (`kept` tells them), what was agreed on them before stands
// in the newly agreed state instead of what the run would have agreed: the next run then still
// compares them with what both sides really agreed.
void keep_earlier_agreement(FileMap& agreed, const FileMap& before,
                            const std::function<bool(const std::string&)>& kept);
void save_sync_state(Store& store, std::string_view library_id, const SyncState& state);

// A library's connection changed. Its error belonged to the connection as it was, so it goes;
// when the connection now leads to another place, what the library knew of the old one (the
// agreed base, the conflicts found there, the user's choices for them) goes too, so the next run
// decides anew and never reads the new place's lack of a file as a deletion. Changes the record;
// the caller saves it.
enum class ConnectionChange { Keys, Place };
void forget_connection_state(Store& store, json& library, ConnectionChange change);

// This computer's name in backup sets and versions: the variable QUORL_MEMORY_STANDIN_DEVICE,
// else the host name.
std::string device_id();

}  // namespace memory_standin::settings
