#pragma once

#include <chrono>

#include "vault/workspace.h"

namespace quorl::vault {

// How long the exit waits for an open under way: an attach takes a few seconds at most, and a
// client that ends under an open leaves a volume attached that nothing protects.
inline constexpr std::chrono::milliseconds kOpenWaitAtExit = std::chrono::seconds(30);

// The exit hook's lock: no open begins or fills from here on; an open under way is waited for
// (up to `open_wait`), so that its volume is either detached by the open itself or in the
// record; then the workspace is closed in order. The close's failure is dropped: the
// lock-protection process detaches the volume once the client has ended.
void close_at_exit(const Workspace& workspace,
                   std::chrono::milliseconds open_wait = kOpenWaitAtExit);

}  // namespace quorl::vault
