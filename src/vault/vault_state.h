#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "support/process.h"
#include "support/result.h"

namespace quorl::vault {

// An instant of the monotonic uptime clock, which stands still while the computer sleeps.
struct MonotonicInstant {
  std::int64_t seconds = 0;
  std::int32_t nanoseconds = 0;
  auto operator<=>(const MonotonicInstant&) const = default;
};
MonotonicInstant monotonic_now();
MonotonicInstant plus_seconds(MonotonicInstant instant, std::int64_t seconds);

using Uuid = std::array<std::uint8_t, 16>;

// The lock-protection process: its handle and the write end of its standard input. Dropping
// it closes that input without waiting, and the script then detaches the volume by itself.
struct LockProcess {
  process::Child child;
};

// The unlocked volume. A filled record always carries every field.
struct VaultRecord {
  std::filesystem::path root;
  std::string token;
  LockProcess lock_process;
  MonotonicInstant grace_deadline;
  std::int64_t device = 0;
  Uuid binding_id{};
  bool closing = false;
};

inline constexpr std::string_view kNoWorkspace = "请先登录并解锁账号工作区";
inline constexpr std::string_view kWorkspaceOpen = "请先锁定当前工作区";
inline constexpr std::string_view kVolumeBusy = "正在保存资料，请稍后重试";

class VaultLock;

// Read access to the filled record; holds the volume's read lock until it is dropped.
class VolumeGuard {
 public:
  VolumeGuard(VolumeGuard&& other) noexcept;
  VolumeGuard& operator=(VolumeGuard&&) = delete;
  ~VolumeGuard();
  const VaultRecord& record() const { return *record_; }
  const std::filesystem::path& root() const { return record_->root; }

 private:
  friend Result<VolumeGuard> active_volume();
  VolumeGuard(VaultLock* lock, const VaultRecord* record) : lock_(lock), record_(record) {}
  VaultLock* lock_;
  const VaultRecord* record_;
};

// Write access for closing: taken without waiting, held for the whole close. A guard dropped
// while an exception leaves its scope poisons the lock for good.
class VaultWriteGuard {
 public:
  VaultWriteGuard(VaultWriteGuard&& other) noexcept;
  VaultWriteGuard& operator=(VaultWriteGuard&&) = delete;
  ~VaultWriteGuard();
  // Empty while the workspace is locked.
  std::optional<VaultRecord>& value() { return *value_; }

 private:
  friend Result<VaultWriteGuard> try_write_vault();
  VaultWriteGuard(VaultLock* lock, std::optional<VaultRecord>* value);
  VaultLock* lock_;
  std::optional<VaultRecord>* value_;
  int exceptions_at_entry_;
};

// Never waits; refuses with kNoWorkspace while a writer holds or waits for the lock, when
// poisoned, empty, closing, past the grace deadline, or when `root` is no longer the volume.
[[nodiscard]] Result<VolumeGuard> active_volume();

// Waiting read: kWorkspaceOpen when filled (closing or not), kNoWorkspace when poisoned.
[[nodiscard]] Status require_no_workspace();

// Waiting write that replaces the value (only opening the workspace does this).
[[nodiscard]] Status fill_vault(VaultRecord record);

// The write lock tried without waiting: kVolumeBusy while anyone holds it or it is poisoned.
[[nodiscard]] Result<VaultWriteGuard> try_write_vault();

// What the binding watcher needs, copied under a waiting read; nothing when empty or poisoned.
struct VaultSnapshot {
  std::string token;
  Uuid binding_id{};
  MonotonicInstant grace_deadline;
  bool closing = false;
};
[[nodiscard]] std::optional<VaultSnapshot> snapshot_vault();

// Waiting write: moves the grace deadline to now + 60 s when the value is filled, not closing,
// not poisoned and still bound as `binding_id`.
void refresh_grace_deadline(const Uuid& binding_id);

inline constexpr std::int64_t kGraceSeconds = 60;

}  // namespace quorl::vault
