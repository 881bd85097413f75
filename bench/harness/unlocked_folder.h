#pragma once

#include <filesystem>
#include <utility>

#include "support/result.h"

namespace quorl::bench {

// Fills the process's volume state with a plain folder as the unlocked workspace volume, so the
// core-program runner and the memory bridge work without a real encrypted volume; empties it
// again when dropped. The folder must outlive this object.
class UnlockedFolder {
 public:
  [[nodiscard]] static Result<UnlockedFolder> unlock(const std::filesystem::path& root);
  UnlockedFolder(UnlockedFolder&& other) noexcept : filled_(std::exchange(other.filled_, false)) {}
  UnlockedFolder& operator=(UnlockedFolder&&) = delete;
  ~UnlockedFolder();

 private:
  UnlockedFolder() = default;
  bool filled_ = true;
};

}  // namespace quorl::bench
