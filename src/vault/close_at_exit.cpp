/*
 * Closes the workspace at exit. When quit() answers above zero, it first waits up to open_wait for
 * openings to end, logging as it goes, and discards the close's result.
 */
#include "vault/close_at_exit.h"

#include "support/diagnostics.h"
#include "vault/close_workspace.h"
#include "volume/vault_state.h"

namespace quorl::vault {

void close_at_exit(const Workspace& workspace, std::chrono::milliseconds open_wait) {
  if (workspace.volume.quit() > 0) {
    log_failure("quitting while the workspace is being opened", "waiting for the open to end");
    // The close runs whether or not this wait succeeds.
    if (!workspace.volume.wait_for_openings(open_wait))
      log_failure("quitting while the workspace is being opened",
                  "the open did not end in time; its volume may stay attached");
  }
  (void)close_workspace(workspace);
}

}  // namespace quorl::vault
