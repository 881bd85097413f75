#pragma once

#include <memory>
#include <mutex>
#include <utility>

#include "support/result.h"
#include "support/unique_fd.h"

namespace quorl::account {

// A change channel carrying one boolean, made for each sign-in. The receiver can wait for a
// change together with sockets: its descriptor becomes readable at the first send and stays so.
struct CancelChannelState {
  std::mutex mutex;
  bool value = false;
  bool receiver_alive = true;
  UniqueFd changed;  // an eventfd, readable once anything was sent
};

class CancelSender {
 public:
  explicit CancelSender(std::shared_ptr<CancelChannelState> state) : state_(std::move(state)) {}
  // Sets the value and wakes the receiver; false (nothing sent) when the receiver has gone.
  bool send(bool value) const;

 private:
  std::shared_ptr<CancelChannelState> state_;
};

class CancelReceiver {
 public:
  explicit CancelReceiver(std::shared_ptr<CancelChannelState> state) : state_(std::move(state)) {}
  CancelReceiver(CancelReceiver&&) noexcept = default;
  CancelReceiver& operator=(CancelReceiver&&) = delete;
  ~CancelReceiver();

  bool current() const;
  // Readable as soon as a value has been sent.
  int change_fd() const { return state_->changed.get(); }

 private:
  std::shared_ptr<CancelChannelState> state_;
};

// Fails only when the system cannot give the channel its descriptor.
[[nodiscard]] Result<std::pair<CancelSender, CancelReceiver>> make_cancel_channel();

}  // namespace quorl::account
