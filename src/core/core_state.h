#pragma once

#include <filesystem>
#include <memory>

namespace quorl::control {
class RunRegistry;
}

namespace quorl::core {

// The shell's managed state: where the core program lies and the client's environment runs.
// One value for the life of the process, settled at start-up and never replaced.
struct Core {
  std::filesystem::path core_path;
  std::shared_ptr<control::RunRegistry> runs;
};

}  // namespace quorl::core
