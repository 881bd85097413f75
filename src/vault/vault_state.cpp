#include "vault/vault_state.h"

#include <sys/stat.h>
#include <time.h>

#include <exception>
#include <utility>

namespace quorl::vault {

MonotonicInstant monotonic_now() {
  // CLOCK_MONOTONIC does not advance while the system is suspended, like the uptime clock the
  // grace period is defined on: a sleeping computer does not use up the 60 seconds.
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return {.seconds = static_cast<std::int64_t>(now.tv_sec),
          .nanoseconds = static_cast<std::int32_t>(now.tv_nsec)};
}

MonotonicInstant plus_seconds(MonotonicInstant instant, std::int64_t seconds) {
  instant.seconds += seconds;
  return instant;
}

std::optional<std::int64_t> device_of(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  // Widened with its sign: where dev_t is a signed 32-bit number this keeps negative device
  // numbers negative; where it is 64 bits wide the cast keeps every bit.
  return static_cast<std::int64_t>(status.st_dev);
}

// ---- VaultLock ----

bool VaultLock::try_lock_shared() {
  std::lock_guard held(mutex_);
  if (writer_ || !queue_.empty()) return false;
  ++readers_;
  return true;
}

void VaultLock::lock_shared() {
  std::unique_lock held(mutex_);
  if (!writer_ && queue_.empty()) {
    ++readers_;
    return;
  }
  wait_in_queue(held, Mode::Read);
}

void VaultLock::unlock_shared() {
  std::lock_guard held(mutex_);
  --readers_;
  admit_waiters();
}

bool VaultLock::try_lock() {
  std::lock_guard held(mutex_);
  if (writer_ || readers_ > 0 || !queue_.empty()) return false;
  writer_ = true;
  return true;
}

void VaultLock::lock() {
  std::unique_lock held(mutex_);
  if (!writer_ && readers_ == 0 && queue_.empty()) {
    writer_ = true;
    return;
  }
  wait_in_queue(held, Mode::Write);
}

void VaultLock::unlock() {
  std::lock_guard held(mutex_);
  writer_ = false;
  admit_waiters();
}

void VaultLock::poison() {
  std::lock_guard held(mutex_);
  poisoned_ = true;
}

bool VaultLock::poisoned() const {
  std::lock_guard held(mutex_);
  return poisoned_;
}

std::size_t VaultLock::queued() const {
  std::lock_guard held(mutex_);
  return queue_.size();
}

void VaultLock::wait_in_queue(std::unique_lock<std::mutex>& held, Mode mode) {
  Waiter self{.mode = mode};
  queue_.push_back(&self);
  if (on_queued_) on_queued_();
  // admit_waiters() hands the lock over before waking us, so nobody can slip in between.
  admitted_.wait(held, [&] { return self.admitted; });
}

void VaultLock::admit_waiters() {
  bool admitted_any = false;
  while (!queue_.empty()) {
    Waiter* next = queue_.front();
    if (next->mode == Mode::Write) {
      if (writer_ || readers_ > 0) break;
      writer_ = true;
    } else {
      if (writer_) break;
      ++readers_;
    }
    next->admitted = true;
    queue_.pop_front();
    admitted_any = true;
    if (next->mode == Mode::Write) break;
  }
  if (admitted_any) admitted_.notify_all();
}

// ---- guards ----

VolumeGuard::VolumeGuard(VolumeGuard&& other) noexcept
    : lock_(std::exchange(other.lock_, nullptr)), record_(other.record_) {}

VolumeGuard::~VolumeGuard() {
  if (lock_) lock_->unlock_shared();
}

VaultWriteGuard::VaultWriteGuard(VaultLock* lock, std::optional<VaultRecord>* value)
    : lock_(lock), value_(value), exceptions_at_entry_(std::uncaught_exceptions()) {}

VaultWriteGuard::VaultWriteGuard(VaultWriteGuard&& other) noexcept
    : lock_(std::exchange(other.lock_, nullptr)),
      value_(other.value_),
      exceptions_at_entry_(other.exceptions_at_entry_) {}

VaultWriteGuard::~VaultWriteGuard() {
  if (!lock_) return;
  // A writer that leaves by an exception may have left the record half changed: nobody may
  // trust it again.
  if (std::uncaught_exceptions() > exceptions_at_entry_) lock_->poison();
  lock_->unlock();
}

// ---- VaultState ----

VaultState::VaultState(VaultStateOptions options)
    : clock_(std::move(options.clock)), lock_(std::move(options.on_queued)) {}

VaultState& VaultState::process() {
  // Never destroyed: threads may still hold a guard while the process ends, and an open
  // volume is detached by the lock-protection process once the client is gone.
  static VaultState* const state = new VaultState();
  return *state;
}

bool VaultState::usable(const VaultRecord& record) const {
  if (record.closing) return false;
  if (clock_() >= record.grace_deadline) return false;
  // A volume detached or replaced behind the client's back leaves its mount folder on
  // another file system (or gone).
  auto device = device_of(record.root);
  return device && *device == record.device;
}

Result<VolumeGuard> VaultState::active_volume() {
  if (!lock_.try_lock_shared()) return fail(std::string(kNoWorkspace));
  VolumeGuard guard(&lock_, nullptr);
  if (lock_.poisoned() || !value_ || !usable(*value_)) return fail(std::string(kNoWorkspace));
  guard.record_ = &*value_;
  return guard;
}

Status VaultState::require_no_workspace() {
  lock_.lock_shared();
  VolumeGuard held(&lock_, nullptr);
  if (lock_.poisoned()) return fail(std::string(kNoWorkspace));
  if (value_) return fail(std::string(kWorkspaceOpen));
  return {};
}

VaultWriteGuard VaultState::write() {
  lock_.lock();
  return VaultWriteGuard(&lock_, &value_);
}

Status VaultState::fill(VaultRecord record) {
  auto guard = write();
  // A refused record is dropped here, which closes the lock-protection process's input: the
  // script then detaches the volume on its own.
  if (lock_.poisoned()) return fail(std::string(kNoWorkspace));
  guard.value() = std::move(record);
  return {};
}

Result<VaultWriteGuard> VaultState::try_write() {
  if (!lock_.try_lock()) return fail(std::string(kVolumeBusy));
  VaultWriteGuard guard(&lock_, &value_);
  if (lock_.poisoned()) return fail(std::string(kVolumeBusy));
  return guard;
}

std::optional<VaultSnapshot> VaultState::snapshot() {
  lock_.lock_shared();
  VolumeGuard held(&lock_, nullptr);
  if (lock_.poisoned() || !value_) return std::nullopt;
  return VaultSnapshot{.token = value_->token,
                       .binding_id = value_->binding_id,
                       .grace_deadline = value_->grace_deadline,
                       .closing = value_->closing};
}

void VaultState::refresh_grace_deadline(const Uuid& binding_id) {
  auto guard = write();
  if (lock_.poisoned()) return;
  auto& value = guard.value();
  if (!value || value->closing || value->binding_id != binding_id) return;
  value->grace_deadline = plus_seconds(clock_(), kGraceSeconds);
}

// ---- the process-wide volume ----

Result<VolumeGuard> active_volume() {
  return VaultState::process().active_volume();
}

Status require_no_workspace() {
  return VaultState::process().require_no_workspace();
}

Status fill_vault(VaultRecord record) {
  return VaultState::process().fill(std::move(record));
}

Result<VaultWriteGuard> try_write_vault() {
  return VaultState::process().try_write();
}

std::optional<VaultSnapshot> snapshot_vault() {
  return VaultState::process().snapshot();
}

void refresh_grace_deadline(const Uuid& binding_id) {
  VaultState::process().refresh_grace_deadline(binding_id);
}

}  // namespace quorl::vault
