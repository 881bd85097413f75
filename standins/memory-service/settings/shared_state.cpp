#include "shared_state.h"

#include <algorithm>

namespace memory_standin::settings {

std::optional<SharedState> shared_state(const SyncState& state, const std::vector<BackupSet>& sets,
                                        const BackupSet& newest) {
  // Nothing agreed yet: both sides start from nothing.
  if (state.chain.empty()) return SharedState{.files = state.base};
  auto readable = sets_by_id(sets);
  SharedState shared;
  // Back from the other side's newest set to the first set of this computer's chain, which may
  // be one the other side can no longer read; from there on both chains are one, and the first
  // set of it whose files are known is shared.
  std::string id = newest.id;
  for (std::size_t steps = 0; !id.empty() && steps <= sets.size() + 1; ++steps) {
    if (auto meeting = std::ranges::find(state.chain, id); meeting != state.chain.end()) {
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
    auto found = readable.find(id);
    const BackupSet* set = id == newest.id           ? &newest
                           : found != readable.end() ? found->second
                                                     : nullptr;
    // Written before sets recorded where they came from, or made from a set neither side knows.
    if (!set || !set->base_id) return std::nullopt;
    shared.since.push_back(set);
    id = *set->base_id;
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
  auto readable = sets_by_id(sets);
  std::vector<std::string> chain;
  auto add = [&chain](const std::string& id) {
    if (std::ranges::find(chain, id) == chain.end()) chain.push_back(id);
  };
  std::string id = agreed.id;
  while (!id.empty() && std::ranges::find(chain, id) == chain.end()) {
    // From where the sets meet the chain this computer had, the rest is as it knew it.
    if (auto meeting = std::ranges::find(before, id); meeting != before.end()) {
      std::for_each(meeting, before.end(), add);
      break;
    }
    chain.push_back(id);
    auto found = readable.find(id);
    const BackupSet* set = id == agreed.id           ? &agreed
                           : found != readable.end() ? found->second
                                                     : nullptr;
    if (!set || !set->base_id) break;
    id = *set->base_id;
  }
  return chain;
}

}  // namespace memory_standin::settings
