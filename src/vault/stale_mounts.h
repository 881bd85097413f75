#pragma once

#include <string>

#include "support/result.h"
#include "vault/workspace_paths.h"

namespace quorl::vault {

// Detaches the volumes this client left mounted in its mount parent (a crash, a kill, a close
// that failed at exit), of any account. Refuses to go on while anything else is mounted there
// or a stray entry that is no directory lies there.
[[nodiscard]] Status detach_stale_mounts(const WorkspacePaths& paths);

// The scan's step for the one mount folder `name` in the mount parent: nothing mounted there
// is success; a volume of this client is detached, also one whose file-system process has
// gone; anything else mounted there is refused.
[[nodiscard]] Status detach_own_mount(const WorkspacePaths& paths, const std::string& name);

}  // namespace quorl::vault
