/*
 * Closes the open workspace under the volume's write lock. Every active environment run and the
 * memory service stop first, because a volume still in use cannot be detached. Then the volume is
 * detached, the lock-protection process is told the end is orderly, and the state is emptied, with
 * its binding and token handed back.
 */
#include "vault/close_workspace.h"

#include "control/run_registry.h"
#include "control/stop_run.h"
#include "core/core_state.h"
#include "memory/memory_state.h"
#include "memory/memory_stop.h"
#include "vault/disk_image_tool.h"
#include "vault/lock_protection.h"
#include "volume/vault_state.h"

namespace quorl::vault {
namespace {

// Stops the client's own work inside the volume, then the volume itself.
Status tear_down(const Workspace& workspace, const volume::VaultRecord& record) {
  for (const auto& environment_id : workspace.core.runs->active_environment_ids())
    QUORL_TRY(control::stop_run(workspace.control, workspace.core, environment_id));
  QUORL_TRY(memory::stop_memory_service(workspace.memory));
  return detach_volume(record.root);
}

}  // namespace

Result<std::optional<ClosedWorkspace>> close_workspace(const Workspace& workspace) {
  auto guard = QUORL_TRY(workspace.volume.try_write());
  auto& value = guard.value();
  if (!value) return std::optional<ClosedWorkspace>();

  value->closing = true;
  QUORL_TRY(tear_down(workspace, *value));
  // This runs only after a successful detach, so a failed close leaves the protection running.
  end_lock_protection(value->lock_process);

  ClosedWorkspace closed{.binding_id = value->binding_id, .token = std::move(value->token)};
  value.reset();
  return std::optional<ClosedWorkspace>(std::move(closed));
}

}  // namespace quorl::vault
