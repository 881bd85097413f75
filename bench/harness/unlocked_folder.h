#pragma once

#include <filesystem>
#include <utility>

#include "support/result.h"
#include "volume/vault_state.h"

namespace quorl::bench {

// Fills a volume state with a plain folder as the unlocked workspace volume, so the core-program
// runner and the memory bridge work without a real encrypted volume; empties it again when
// dropped. The state and the folder must outlive this object.
class UnlockedFolder {
 public:
  [[nodiscard]] static Result<UnlockedFolder> unlock(volume::VaultState& state,
                                                     const std::filesystem::path& root);
  UnlockedFolder(UnlockedFolder&& other) noexcept : state_(std::exchange(other.state_, nullptr)) {}
  UnlockedFolder& operator=(UnlockedFolder&&) = delete;
  ~UnlockedFolder();

 private:
  explicit UnlockedFolder(volume::VaultState& state) : state_(&state) {}
  volume::VaultState* state_;
};

}  // namespace quorl::bench
