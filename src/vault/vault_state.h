#pragma once

#include <array>
#include <compare>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <mutex>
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

inline constexpr std::int64_t kGraceSeconds = 60;

// The device number of the file system that holds `path` (links followed), as the record's
// `device` keeps it; nothing when the path's status cannot be read. Whoever fills the record
// must take `device` from here so that the volume check compares like with like.
std::optional<std::int64_t> device_of(const std::filesystem::path& path);

// A read-write lock that prefers writers and never forgets a writer's abnormal end.
//
// A read that does not wait fails while a writer holds the lock and also while any thread is
// queued for it, so a writer waiting behind running readers is never starved by new ones.
// Waiting readers and writers are served in the order they arrived; readers that arrive
// together behind the same writer are let in together.
class VaultLock {
 public:
  // Called once per thread that has to queue, right after it joined the queue (with the lock's
  // own mutex held: it must not touch the lock). Lets tests order threads without sleeping.
  using QueuedHook = std::function<void()>;

  explicit VaultLock(QueuedHook on_queued = {}) : on_queued_(std::move(on_queued)) {}
  VaultLock(const VaultLock&) = delete;
  VaultLock& operator=(const VaultLock&) = delete;

  bool try_lock_shared();
  void lock_shared();
  void unlock_shared();
  bool try_lock();
  void lock();
  void unlock();

  void poison();
  bool poisoned() const;
  std::size_t queued() const;

 private:
  enum class Mode { Read, Write };
  struct Waiter {
    Mode mode;
    bool admitted = false;
  };
  void wait_in_queue(std::unique_lock<std::mutex>& held, Mode mode);
  void admit_waiters();

  mutable std::mutex mutex_;
  std::condition_variable admitted_;
  std::list<Waiter*> queue_;
  std::size_t readers_ = 0;
  bool writer_ = false;
  bool poisoned_ = false;
  QueuedHook on_queued_;
};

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
  int exceptions_at_entry_;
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

// The unlocked volume behind its lock. The client has exactly one (`VaultState::process()`,
// which the free functions below use); tests make their own to choose the clock and to watch
// the queue.
class VaultState {
 public:
  VaultState() : VaultState(VaultStateOptions{}) {}
  explicit VaultState(VaultStateOptions options);
  VaultState(const VaultState&) = delete;
  VaultState& operator=(const VaultState&) = delete;

  static VaultState& process();

  [[nodiscard]] Result<VolumeGuard> active_volume();
  [[nodiscard]] Status require_no_workspace();
  [[nodiscard]] Status fill(VaultRecord record);
  [[nodiscard]] Result<VaultWriteGuard> try_write();
  [[nodiscard]] std::optional<VaultSnapshot> snapshot();
  void refresh_grace_deadline(const Uuid& binding_id);

 private:
  // A write guard taken by waiting, for filling and the deadline refresh.
  VaultWriteGuard write();
  bool usable(const VaultRecord& record) const;

  std::function<MonotonicInstant()> clock_;
  VaultLock lock_;
  std::optional<VaultRecord> value_;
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

[[nodiscard]] std::optional<VaultSnapshot> snapshot_vault();

// Waiting write: moves the grace deadline to now + 60 s when the value is filled, not closing,
// not poisoned and still bound as `binding_id`.
void refresh_grace_deadline(const Uuid& binding_id);

}  // namespace quorl::vault
