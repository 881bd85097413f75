/*
 * Builds the process's services once and gathers references to them into the workspace view that
 * opening, watching and closing the vault use.
 */
#include "app/services.h"

#include <memory>

namespace quorl::app {

// `memory` and `core` are handed `volume`, which is declared first and so is already built; keep
// that member order.
Services::Services(std::filesystem::path core_path, std::filesystem::path executable_dir,
                   std::string library_sha256)
    : memory(volume),
      core{.core_path = std::move(core_path),
           .runs = std::make_shared<control::RunRegistry>(),
           .volume = volume},
      control(control::LibrarySource{.executable_dir = std::move(executable_dir),
                                     .expected_sha256 = std::move(library_sha256)}) {}

vault::Workspace Services::workspace() {
  return {.volume = volume, .account = account, .memory = memory, .core = core, .control = control};
}

}  // namespace quorl::app
