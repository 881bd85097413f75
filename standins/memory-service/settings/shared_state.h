#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "remote_library.h"
#include "sync_state.h"

namespace memory_standin::settings {

// The way back from a set through the sets it was made from. A set records its base and the last
// sets of its writer's chain before it, so the way passes sets that can no longer be read or
// were removed, as long as a readable set lies within each such record.
struct Lineage {
  // The set itself, then the sets it descends from, nearest first.
  std::vector<std::string> ids;
  // The last of `ids` when the way ends there because that set cannot be read or is gone and no
  // record tells what came before it; "" when the way ends at a set made from none, at one
  // written before sets recorded where they came from, or where `far_enough` said so.
  std::string stops_at;
};

// The way back from `set` (`readable` are the sets that can be read, by id), ending at the first
// set `far_enough` accepts when one is met.
Lineage lineage_of(const BackupSet& set,
                   const std::map<std::string, const BackupSet*, std::less<>>& readable,
                   const std::function<bool(const std::string&)>& far_enough = {});

// The way back from the other side's newest set (`readable` are its readable sets, by id) to the
// first set of this computer's chain of agreed sets.
Lineage way_to_chain(const BackupSet& newest,
                     const std::map<std::string, const BackupSet*, std::less<>>& readable,
                     const SyncState& state);

// What this computer and the other side last shared: the files of the newest set that both this
// computer's chain of agreed sets and the other side's newest set descend from. A run merges
// from it, as a three-way merge does, so that after two computers' runs crossed (both made a set
// from the same one, or this computer's last set was damaged and written over) each side's
// changes are told apart from the other's.
struct SharedState {
  FileMap files;
  // The other side's readable sets made since, newest first: where a file it no longer holds
  // went. Sets between them that cannot be read are passed over.
  std::vector<const BackupSet*> since;
};

// None when no such set can be found (the other side holds none of this computer's chain, none
// it can read, or the way back ends at a set that cannot be read before it meets the chain).
// `sets` are the other side's readable sets, newest first; `newest` the one the run compares
// with. Where this computer's own agreed set is the shared one, what it agreed (`state.base`)
// stands for its files. The answer points into `sets` and at `newest`.
std::optional<SharedState> shared_state(const SyncState& state, const std::vector<BackupSet>& sets,
                                        const BackupSet& newest);

// What a set is made from when the run had no readable newest set to start from (the copy gone
// or emptied, or its newest set damaged): the last set of this computer's chain that can still
// be read, else the one it last agreed on ("" when none). Such a set holds this computer's files
// and none of what an unreadable newest set held, so another computer merges from a set it
// may know rather than from nothing.
std::string origin_in_own_chain(const SyncState& state, const std::vector<BackupSet>& sets);

// This computer's chain once it agrees on `agreed`: that set, those it was made from as far as
// the readable `sets` tell, and from where they meet it the chain it had (`before`).
std::vector<std::string> chain_of(const BackupSet& agreed, const std::vector<BackupSet>& sets,
                                  const std::vector<std::string>& before);

// The chain a new set made from `base_id` records: that set and those before it, as the readable
// `sets` and this computer's chain (`before`) tell them; none when it is made from none.
std::vector<std::string> chain_from(const std::string& base_id, const std::vector<BackupSet>& sets,
                                    const std::vector<std::string>& before);

}  // namespace memory_standin::settings
