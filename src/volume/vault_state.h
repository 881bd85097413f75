#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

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
inline constexpr std::string_view kClientQuitting = "客户端正在退出，工作区未打开";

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

// One open between its attach and its fill, while a volume may be attached that no record holds
// yet. The quit waits for every such open to end, so the client never ends under one.
class OpeningGuard {
 public:
  OpeningGuard(OpeningGuard&& other) noexcept : state_(std::exchange(other.state_, nullptr)) {}
  OpeningGuard& operator=(OpeningGuard&&) = delete;
  ~OpeningGuard();

 private:
  friend class VaultState;
  explicit OpeningGuard(VaultState* state) : state_(state) {}
  VaultState* state_;
};

// Starts a lock-protection process for the volume of a record.
using LockProcessStart = std::function<Result<LockProcess>(const VaultRecord&)>;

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
  // Waiting write that replaces the value (only opening the workspace does this). Refused with
  // kNoWorkspace when poisoned and with kClientQuitting once the client quits; a refused record
  // is left with the caller, which detaches its volume (or drops it to the lock protection).
  [[nodiscard]] Status fill(VaultRecord&& record);

  // Marks an open as under way, from before its attach until the guard is dropped (after its
  // fill); kClientQuitting once the client quits.
  [[nodiscard]] Result<OpeningGuard> begin_opening();
  // The client is ending: no open begins or fills any more. Answers how many are under way.
  std::size_t quit();
  bool quitting() const;
  // Waits up to `limit` for the opens under way to end, so that what they attached is either in
  // the record (for the close that follows) or detached again; false when one is still under way.
  bool wait_for_openings(std::chrono::milliseconds limit);

  // Waiting write, after the lock-protection process `ended` has ended. When the record still
  // holds it with its input open (nobody ended it on purpose: a close takes the input first),
  // reaps it and puts a process from `start` in its place, answering the new pid. Nothing when
  // the record no longer holds it (closed, closing in order, replaced) or the lock is poisoned.
  // When `start` fails, its message, and the record is left with no lock process.
  [[nodiscard]] Result<std::optional<pid_t>> renew_lock_process(pid_t ended,
                                                                const LockProcessStart& start);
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

  friend class OpeningGuard;
  void end_opening();

  std::function<MonotonicInstant()> clock_;
  VaultLock lock_;
  std::optional<VaultRecord> value_;

  // The opens under way and the quit, apart from the volume lock: the quit must never wait for
  // readers of the volume.
  mutable std::mutex openings_mutex_;
  std::condition_variable openings_ended_;
  std::size_t openings_ = 0;
  bool quitting_ = false;
};

}  // namespace quorl::volume
