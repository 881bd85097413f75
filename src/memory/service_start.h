#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "framework/app.h"
#include "memory/memory_state.h"
#include "support/process.h"
#include "support/result.h"

namespace quorl::memory {

// Where the service program lies below the application's resource folder.
std::filesystem::path service_program(const std::filesystem::path& resource_dir);

// How the service process is started inside the volume mounted at `volume_root`.
process::SpawnOptions service_launch(const std::filesystem::path& program,
                                     const std::filesystem::path& volume_root,
                                     const std::filesystem::path& host_executable);

// Starts a service process and waits for it to announce that it is ready; records it in
// `slot` only then. On a failed start the process, if one was started, gets its input closed
// and is reaped in the background; `slot` stays empty. Runs with the service lock held.
[[nodiscard]] Status start_memory_service(fw::AppHandle& app, const Memory& memory,
                                          std::optional<MemoryService>& slot);

}  // namespace quorl::memory
