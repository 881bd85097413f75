#include "vault/close_workspace.h"

#include "control/run_registry.h"
#include "control/stop_run.h"
#include "core/core_state.h"
#include "memory/memory_state.h"
#include "memory/memory_stop.h"
#include "vault/disk_image_tool.h"
#include "vault/lock_protection.h"

namespace quorl::vault {
namespace {

// Stops the client's own work inside the volume, then the volume itself.
Status tear_down(fw::AppHandle& app, const VaultRecord& record) {
  auto core = app.state<core::Core>();
  for (const auto& environment_id : core->runs->active_environment_ids())
    QUORL_TRY(control::stop_run(app, *core, environment_id));
  QUORL_TRY(memory::stop_memory_service(*app.state<memory::Memory>()));
  return detach_volume(record.root);
}

}  // namespace

Result<std::optional<ClosedWorkspace>> close_workspace(fw::AppHandle& app) {
  auto guard = try_write_vault();
  if (!guard) return fail(guard.error());
  auto& value = guard->value();
  if (!value) return std::optional<ClosedWorkspace>();

  value->closing = true;
  QUORL_TRY(tear_down(app, *value));
  end_lock_protection(value->lock_process);

  ClosedWorkspace closed{.binding_id = value->binding_id, .token = std::move(value->token)};
  value.reset();
  return std::optional<ClosedWorkspace>(std::move(closed));
}

}  // namespace quorl::vault
