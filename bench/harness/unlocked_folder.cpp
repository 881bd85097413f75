#include "harness/unlocked_folder.h"

#include "vault/vault_state.h"

namespace quorl::bench {
namespace {

// Far enough ahead that no benchmark outlives it.
constexpr std::int64_t kGraceAheadSeconds = 24 * 3600;

}  // namespace

Result<UnlockedFolder> UnlockedFolder::unlock(const std::filesystem::path& root) {
  auto device = vault::device_of(root);
  if (!device) return fail("cannot read the device of " + root.string());
  QUORL_TRY(vault::fill_vault({
      .root = root,
      .token = "bench-token",
      .lock_process = {},
      .grace_deadline = vault::plus_seconds(vault::monotonic_now(), kGraceAheadSeconds),
      .device = *device,
      .binding_id = {},
      .closing = false,
  }));
  return UnlockedFolder();
}

UnlockedFolder::~UnlockedFolder() {
  if (!filled_) return;
  // Nothing of the benchmark runs any more, so the write lock is free.
  if (auto close = vault::try_write_vault()) close->value().reset();
}

}  // namespace quorl::bench
