#include "harness/unlocked_folder.h"

#include "volume/vault_state.h"

namespace quorl::bench {
namespace {

// Far enough ahead that no benchmark outlives it.
constexpr std::int64_t kGraceAheadSeconds = 24 * 3600;

}  // namespace

Result<UnlockedFolder> UnlockedFolder::unlock(volume::VaultState& state,
                                              const std::filesystem::path& root) {
  auto device = volume::device_of(root);
  if (!device) return fail("cannot read the device of " + root.string());
  QUORL_TRY(state.fill({
      .root = root,
      .token = "bench-token",
      .lock_process = {},
      .grace_deadline = volume::plus_seconds(volume::monotonic_now(), kGraceAheadSeconds),
      .device = *device,
      .binding_id = {},
      .closing = false,
  }));
  return UnlockedFolder(state);
}

UnlockedFolder::~UnlockedFolder() {
  if (!state_) return;
  // Nothing of the benchmark runs any more, so the write lock is free.
  if (auto close = state_->try_write()) close->value().reset();
}

}  // namespace quorl::bench
