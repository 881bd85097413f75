#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "support/poison.h"
#include "support/process.h"
#include "support/result.h"
#include "volume/monotonic_clock.h"
#include "volume/vault_lock.h"

namespace quorl::volume {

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

inline constexpr std::int64_t kGraceSeconds = 60;

// The device number of the file system that holds `path` (links followed), as the record's
// `device` keeps it; nothing when the path's status cannot be read. Whoever fills the record
// must take `device` from here so that the volume check compares like with like.
std::optional<std::int64_t> device_of(const std::filesystem::path& path);

class VaultState;

// Read access to the filled record; holds the volume's read lock until it is dropped.
class VolumeGuard {
 public:
  VolumeGuard(VolumeGuard&& other) noexcept;
  VolumeGuard& operator=(VolumeGuard&&) = delete;
  ~VolumeGuard();
  const VaultRecord& record() const { return *record_; }
  const std::filesystem::path& root() const { return record_->root; }

 private:
  friend class VaultState;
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
  friend class VaultState;
  VaultWriteGuard(VaultLock* lock, std::optional<VaultRecord>* value);
  VaultLock* lock_;
  std::optional<VaultRecord>* value_;
  // Declared after the lock: it poisons before the lock is given back.
  Poison::Watch watch_;
};

// What the binding watcher needs, copied under a waiting read; nothing when empty or poisoned.
struct VaultSnapshot {
  std::string token;
  Uuid binding_id{};
  MonotonicInstant grace_deadline;
  bool closing = false;
};

struct VaultStateOptions {
  std::function<MonotonicInstant()> clock = monotonic_now;
  VaultLock::QueuedHook on_queued;
};

// The unlocked volume behind its lock: one per process, built at start-up and handed to whoever
// works in the volume (the core-program runner, environment starts, the memory service) or opens,
// watches and closes it. Tests make their own to choose the clock and to watch the queue.
class VaultState {
 public:
  VaultState() : VaultState(VaultStateOptions{}) {}
  explicit VaultState(VaultStateOptions options);
  VaultState(const VaultState&) = delete;
  VaultState& operator=(const VaultState&) = delete;

  // Never waits; refuses with kNoWorkspace while a writer holds or waits for the lock, when
  // poisoned, empty, closing, past the grace deadline, or when `root` is no longer the volume.
  [[nodiscard]] Result<VolumeGuard> active_volume();
  // Waiting read: kWorkspaceOpen when filled (closing or not), kNoWorkspace when poisoned.
  [[nodiscard]] Status require_no_workspace();
  // Waiting write that replaces the value (only opening the workspace does this).
  [[nodiscard]] Status fill(VaultRecord record);
  // The write lock tried without waiting: kVolumeBusy while anyone holds it or it is poisoned.
  [[nodiscard]] Result<VaultWriteGuard> try_write();
  [[nodiscard]] std::optional<VaultSnapshot> snapshot();
  // Waiting write: moves the grace deadline to now + 60 s when the value is filled, not
  // closing, not poisoned and still bound as `binding_id`.
  void refresh_grace_deadline(const Uuid& binding_id);

 private:
  // A write guard taken by waiting, for filling and the deadline refresh.
  VaultWriteGuard write();
  bool usable(const VaultRecord& record) const;

  std::function<MonotonicInstant()> clock_;
  VaultLock lock_;
  std::optional<VaultRecord> value_;
};

}  // namespace quorl::volume
