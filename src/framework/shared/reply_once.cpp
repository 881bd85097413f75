/*
 * Wraps a page's reply sink so it is answered exactly once. Every copy of the returned function
 * shares one PendingReply. An atomic flag lets the first answer through, whichever thread sends
 * it. The destructor, run when the last copy is dropped, sends an error if no answer was ever
 * given.
 */
#include "framework/shared/reply_once.h"

#include <atomic>
#include <memory>

#include "framework/shared/page_messages.h"

namespace quorl::fw {
namespace {

class PendingReply {
 public:
  PendingReply(std::string command, ReplySink send)
      : command_(std::move(command)), send_(std::move(send)) {}
  ~PendingReply() {
    // The same flag as answer() makes sure the fallback is never sent after a real answer.
    if (!answered_.exchange(true))
      send_(encode_reply(fail("Command " + command_ + " ended without an answer")));
  }
  void answer(const Reply& value) {
    if (answered_.exchange(true)) return;
    send_(encode_reply(value));
  }

 private:
  std::string command_;
  ReplySink send_;
  std::atomic<bool> answered_{false};
};

}  // namespace

std::function<void(Reply)> reply_once(std::string command, ReplySink send) {
  auto pending = std::make_shared<PendingReply>(std::move(command), std::move(send));
  // The lambda holds the shared_ptr, so the PendingReply lives until the last copy of the
  // responder is destroyed.
  return [pending](Reply value) { pending->answer(value); };
}

}  // namespace quorl::fw
