#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "remote_library.h"
#include "shared_state.h"
#include "sync_state.h"

namespace memory_standin::settings {

using json = nlohmann::json;

// How the other side stands against what this computer last agreed with it. A library whose
// copy is gone (its "library.json" marker missing), no longer holds the agreed set (emptied or
// put back to an earlier state), whose agreed set can no longer be read (`AgreedDamaged`), or
// whose newest set was not made from the agreed one (another computer's run that did not see
// it), or whose way back from the newest set ends at a set that cannot be read before it meets
// this computer's chain (`ChainDamaged`: what both share is unknown) cannot be trusted to take
// files away from this computer: its lack of a file is asked about. `stored` are the library's
// sets. A library whose newest set cannot be read (`Damaged`, never answered by `standing_of`)
// tells nothing of what it holds: the run then decides no file by itself.
enum class RemoteStanding {
  Agreed,
  Missing,
  Older,
  AgreedDamaged,
  ChainDamaged,
  Diverged,
  Damaged
};
RemoteStanding standing_of(const RemoteLibrary& remote, const StoredSets& stored,
                           const SyncState& state);

// The set that cannot be read which the standing names: the newest set (`Damaged`), or the one
// where the way back from the newest set ends (`ChainDamaged`); "" for the others.
std::string damaged_set_of(RemoteStanding standing, const StoredSets& stored,
                           const SyncState& state);

// What a run will do, worked out before anything is touched. With conflicts the run changes
// nothing and waits for the user's choices; `stop_reason` then tells why, when it is more than
// changes on both sides.
struct Plan {
  FileMap merged;
  std::vector<std::pair<std::string, std::string>> downloads;  // path, digest
  std::vector<std::string> local_deletes;
  json conflicts = json::array();
  std::string stop_reason;
  // What this computer will have agreed once the plan is carried out: the merged files, and for
  // a path outside the synchronisation's scope what was agreed while it was inside.
  FileMap agreed;
};

struct PlanInput {
  bool two_way = false;
  bool allow_deletes = false;
  const FileMap& local;
  const SyncState& state;
  // The other side's newest set; none when it has none or is missing.
  const std::optional<BackupSet>& latest;
  const RemoteLibrary& remote;
  RemoteStanding standing = RemoteStanding::Agreed;
  // The state both sides share, which changes are told by; none when it cannot be found: every
  // difference is then asked, as one this computer may have made.
  const std::optional<SharedState>& shared;
  // The set that cannot be read when the standing is `Damaged` or `ChainDamaged`.
  std::string damaged_set;
  // Whether a path takes part in the synchronisation here (not protected, excluded or in a
  // folder switched off).
  std::function<bool(const std::string&)> in_scope;
};

Plan plan_run(const PlanInput& input);

// The conflict a path makes when this computer holds `local` there, against what both sides
// share and the other side's newest set.
json conflict_at(const std::string& path, const std::optional<StoredFile>& local,
                 const PlanInput& input);

}  // namespace memory_standin::settings
