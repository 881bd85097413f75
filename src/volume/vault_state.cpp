#include "volume/vault_state.h"

#include <sys/stat.h>

#include <exception>
#include <utility>

namespace quorl::volume {

std::optional<std::int64_t> device_of(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  // Widened with its sign: where dev_t is a signed 32-bit number this keeps negative device
  // numbers negative; where it is 64 bits wide the cast keeps every bit.
  return static_cast<std::int64_t>(status.st_dev);
}

// ---- guards ----

VolumeGuard::VolumeGuard(VolumeGuard&& other) noexcept
    : lock_(std::exchange(other.lock_, nullptr)), record_(other.record_) {}

VolumeGuard::~VolumeGuard() {
  if (lock_) lock_->unlock_shared();
}

VaultWriteGuard::VaultWriteGuard(VaultLock* lock, std::optional<VaultRecord>* value)
    : lock_(lock), value_(value), watch_(lock->poison()) {}

VaultWriteGuard::VaultWriteGuard(VaultWriteGuard&& other) noexcept
    : lock_(std::exchange(other.lock_, nullptr)),
      value_(other.value_),
      watch_(std::move(other.watch_)) {}

VaultWriteGuard::~VaultWriteGuard() {
  // A writer that leaves by an exception may have left the record half changed: the lock is
  // poisoned for good before it is given back.
  if (!lock_) return;
  watch_.settle();
  lock_->unlock();
}

// ---- VaultState ----

VaultState::VaultState(VaultStateOptions options)
    : clock_(std::move(options.clock)), lock_(std::move(options.on_queued)) {}

bool VaultState::usable(const VaultRecord& record) const {
  if (record.closing) return false;
  if (clock_() >= record.grace_deadline) return false;
  // A volume detached or replaced behind the client's back leaves its mount folder on
  // another file system (or gone).
  auto device = device_of(record.root);
  return device && *device == record.device;
}

Result<VolumeGuard> VaultState::active_volume() {
  if (!lock_.try_lock_shared()) return fail(kNoWorkspace);
  VolumeGuard guard(&lock_, nullptr);
  if (lock_.poisoned() || !value_ || !usable(*value_)) return fail(kNoWorkspace);
  guard.record_ = &*value_;
  return guard;
}

Status VaultState::require_no_workspace() {
  lock_.lock_shared();
  VolumeGuard held(&lock_, nullptr);
  if (lock_.poisoned()) return fail(kNoWorkspace);
  if (value_) return fail(kWorkspaceOpen);
  return {};
}

VaultWriteGuard VaultState::write() {
  lock_.lock();
  return VaultWriteGuard(&lock_, &value_);
}

Status VaultState::fill(VaultRecord&& record) {
  auto guard = write();
  if (lock_.poisoned()) return fail(kNoWorkspace);
  // Checked under the write lock: a quit that comes later finds the record filled and closes it.
  if (quitting()) return fail(kClientQuitting);
  guard.value() = std::move(record);
  return {};
}

// ---- opens under way and the quit ----

OpeningGuard::~OpeningGuard() {
  if (state_) state_->end_opening();
}

Result<OpeningGuard> VaultState::begin_opening() {
  std::lock_guard held(openings_mutex_);
  if (quitting_) return fail(kClientQuitting);
  ++openings_;
  return OpeningGuard(this);
}

void VaultState::end_opening() {
  std::lock_guard held(openings_mutex_);
  --openings_;
  openings_ended_.notify_all();
}

std::size_t VaultState::quit() {
  std::lock_guard held(openings_mutex_);
  quitting_ = true;
  return openings_;
}

bool VaultState::wait_for_openings(std::chrono::milliseconds limit) {
  std::unique_lock held(openings_mutex_);
  return openings_ended_.wait_for(held, limit, [this] { return openings_ == 0; });
}

bool VaultState::quitting() const {
  std::lock_guard held(openings_mutex_);
  return quitting_;
}

Result<std::optional<pid_t>> VaultState::renew_lock_process(pid_t ended,
                                                            const LockProcessStart& start) {
  auto guard = write();
  auto& value = guard.value();
  if (lock_.poisoned() || !value) return std::optional<pid_t>();
  auto& child = value->lock_process.child;
  if (child.pid() != ended || !child.stdin_fd()) return std::optional<pid_t>();
  (void)child.wait();
  // The old handle is gone before anything else can fail: its pid must never be waited for again.
  value->lock_process = {};
  auto renewed = QUORL_TRY(start(*value));
  value->lock_process = std::move(renewed);
  return std::optional<pid_t>(value->lock_process.child.pid());
}

Result<VaultWriteGuard> VaultState::try_write() {
  if (!lock_.try_lock()) return fail(kVolumeBusy);
  VaultWriteGuard guard(&lock_, &value_);
  if (lock_.poisoned()) return fail(kVolumeBusy);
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

}  // namespace quorl::volume
