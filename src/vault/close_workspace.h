#pragma once

#include <optional>
#include <string>

#include "support/result.h"
#include "vault/workspace.h"
#include "volume/vault_state.h"

namespace quorl::vault {

// What the emptied volume state held, for leaving: the binding to remove and the token to
// remove it with.
struct ClosedWorkspace {
  volume::Uuid binding_id{};
  std::string token;
};

// The one way to lock: under the volume's write lock (tried, never waited for) marks the volume
// closing, stops every running or stopping environment run, stops the memory service, detaches
// the volume, tells the lock-protection process the end is orderly and empties the state.
// Nothing when no workspace was open. A failure after the write lock leaves `closing` set.
[[nodiscard]] Result<std::optional<ClosedWorkspace>> close_workspace(const Workspace& workspace);

}  // namespace quorl::vault
