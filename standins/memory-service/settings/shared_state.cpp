#include "shared_state.h"

#include <algorithm>
#include <iterator>
#include <set>

namespace memory_standin::settings {
namespace {

bool holds(const std::vector<std::string>& chain, const std::string& id) {
  return std::ranges::find(chain, id) != chain.end();
}

// What a set records of the sets before it, nearest first: its writer's chain, or for a set
// written before sets recorded that, the set it was made from.
std::vector<std::string> record_of(const BackupSet& set) {
  if (!set.chain.empty()) return set.chain;
  if (set.base_id && !set.base_id->empty()) return {*set.base_id};
  return {};
}

}  // namespace

Lineage lineage_of(const BackupSet& set,
                   const std::map<std::string, const BackupSet*, std::less<>>& readable,
                   const std::function<bool(const std::string&)>& far_enough) {
  Lineage way{.ids = {set.id}};
  auto enough = [&](const std::string& id) { return far_enough && far_enough(id); };
  if (enough(set.id)) return way;
  std::set<std::string> seen{set.id};
  const BackupSet* at = &set;
  std::size_t at_index = 0;
  while (at) {
    // A later set's record may already list the first of these: both tell the same way.
    auto record = record_of(*at);
    for (std::size_t i = way.ids.size() - at_index - 1; i < record.size(); ++i) {
      // Records that contradict each other end the way rather than go round in it.
      if (!seen.insert(record[i]).second) return way;
      way.ids.push_back(record[i]);
      if (enough(record[i])) return way;
    }
    // On from the farthest set that can be read: its record reaches farthest back.
    at = nullptr;
    for (std::size_t j = way.ids.size() - 1; j > at_index; --j)
      if (auto found = readable.find(way.ids[j]); found != readable.end()) {
        at = found->second;
        at_index = j;
        break;
      }
  }
  if (way.ids.size() > 1 && !readable.contains(way.ids.back())) way.stops_at = way.ids.back();
  return way;
}

Lineage way_to_chain(const BackupSet& newest,
                     const std::map<std::string, const BackupSet*, std::less<>>& readable,
                     const SyncState& state) {
  return lineage_of(newest, readable,
                    [&](const std::string& id) { return holds(state.chain, id); });
}

std::optional<SharedState> shared_state(const SyncState& state, const std::vector<BackupSet>& sets,
                                        const BackupSet& newest) {
  // Nothing agreed yet: both sides start from nothing.
  if (state.chain.empty()) return SharedState{.files = state.base};
  auto readable = sets_by_id(sets);
  // Back from the other side's newest set to the first set of this computer's chain, which may
  // be one the other side can no longer read; from there on both chains are one, and the first
  // set of it whose files are known is shared.
  auto way = way_to_chain(newest, readable, state);
  auto meeting = std::ranges::find(state.chain, way.ids.back());
  if (meeting == state.chain.end()) return std::nullopt;
  SharedState shared;
  for (std::size_t i = 0; i + 1 < way.ids.size(); ++i) {
    if (i == 0)
      shared.since.push_back(&newest);
    else if (auto set = readable.find(way.ids[i]); set != readable.end())
      shared.since.push_back(set->second);
  }
  for (auto known = meeting; known != state.chain.end(); ++known) {
    if (*known == state.base_set) {
      shared.files = state.base;
      return shared;
    }
    if (auto set = readable.find(*known); set != readable.end()) {
      shared.files = set->second->files;
      return shared;
    }
  }
  return std::nullopt;
}

std::string origin_in_own_chain(const SyncState& state, const std::vector<BackupSet>& sets) {
  auto readable = sets_by_id(sets);
  for (const auto& id : state.chain)
    if (readable.contains(id)) return id;
  return state.base_set;
}

std::vector<std::string> chain_of(const BackupSet& agreed, const std::vector<BackupSet>& sets,
                                  const std::vector<std::string>& before) {
  // From where the sets meet the chain this computer had, the rest is as it knew it.
  auto chain = lineage_of(agreed, sets_by_id(sets), [&](const std::string& id) {
                 return holds(before, id);
               }).ids;
  if (auto meeting = std::ranges::find(before, chain.back()); meeting != before.end())
    for (auto id = std::next(meeting); id != before.end(); ++id)
      if (!holds(chain, *id)) chain.push_back(*id);
  return chain;
}

std::vector<std::string> chain_from(const std::string& base_id, const std::vector<BackupSet>& sets,
                                    const std::vector<std::string>& before) {
  if (base_id.empty()) return {};
  for (const auto& set : sets)
    if (set.id == base_id) return chain_of(set, sets, before);
  // A set of this computer's chain that is gone or cannot be read: as this computer knew it.
  if (auto known = std::ranges::find(before, base_id); known != before.end())
    return {known, before.end()};
  return {base_id};
}

}  // namespace memory_standin::settings
