#pragma once

#include "support/result.h"
#include "vault/workspace_paths.h"

namespace quorl::vault {

// Detaches the volumes this client left mounted in its mount parent (a crash, a kill, a close
// that failed at exit), of any account. Refuses to go on while anything else is mounted there
// or a stray entry that is no directory lies there.
[[nodiscard]] Status detach_stale_mounts(const WorkspacePaths& paths);

}  // namespace quorl::vault
