/*
 * One shared state links a sender and a receiver made by `make_cancel_channel`. `send` stores the
 * value and bumps the never-read eventfd under the mutex, so any send, whatever its value, leaves
 * the descriptor readable. The receiver's destructor clears `receiver_alive` under the same mutex,
 * after which every send returns false.
 */
#include "account/cancel_channel.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace quorl::account {

bool CancelSender::send(bool value) const {
  std::lock_guard held(state_->mutex);
  if (!state_->receiver_alive) return false;
  state_->value = value;
  const std::uint64_t one = 1;
  // The counter only has to become non-zero; a full counter is readable already.
  (void)!::write(state_->changed.get(), &one, sizeof one);
  return true;
}

CancelReceiver::~CancelReceiver() {
  // A moved-from receiver has no state.
  if (!state_) return;
  std::lock_guard held(state_->mutex);
  state_->receiver_alive = false;
}

bool CancelReceiver::current() const {
  std::lock_guard held(state_->mutex);
  return state_->value;
}

Result<std::pair<CancelSender, CancelReceiver>> make_cancel_channel() {
  int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd < 0) return fail(std::string("eventfd: ") + std::strerror(errno));
  auto state = std::make_shared<CancelChannelState>();
  state->changed.reset(fd);
  return std::pair{CancelSender(state), CancelReceiver(state)};
}

}  // namespace quorl::account
