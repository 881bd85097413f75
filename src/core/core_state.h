#pragma once

#include <filesystem>
#include <memory>

namespace quorl::control {
class RunRegistry;
}
namespace quorl::volume {
class VaultState;
}

namespace quorl::core {

// The shell's state of the core program: where it lies, the volume it works in and the client's
// environment runs. One value for the life of the process, settled at start-up and never
// replaced.
struct Core {
  std::filesystem::path core_path;
  std::shared_ptr<control::RunRegistry> runs;
  volume::VaultState& volume;
};

}  // namespace quorl::core
