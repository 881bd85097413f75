#pragma once

#include <cstdint>
#include <filesystem>

#include "support/result.h"
#include "volume/vault_state.h"

namespace quorl::vault {

// Starts the process that detaches the volume at `mount_folder` (whose file system has
// `device`) if the client ends without an orderly close: it waits on its input, and when that
// input ends without a line it detaches the volume, retrying every second while it is busy.
// Only this client holds the input's write end (every descriptor of the client is
// close-on-exec), so the input ends exactly when the client ends or drops the handle. It runs in
// a session of its own, so signals to the client's process group leave it alone.
[[nodiscard]] Result<volume::LockProcess> start_lock_protection(
    const std::filesystem::path& mount_folder, std::int64_t device);

// The orderly end, once the volume has been detached: writes "closed\n", closes the input and
// waits for the process. Failures are ignored; the client never kills the process.
void end_lock_protection(volume::LockProcess& lock_process);

}  // namespace quorl::vault
