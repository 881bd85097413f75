#include "memory/pending_requests.h"

#include "memory/memory_messages.h"

namespace quorl::memory {

Status PendingRequests::enter(std::uint64_t id, std::shared_ptr<ReplyChannel> channel) {
  std::lock_guard lock(mutex_);
  if (closed_) return fail(kServiceClosed);
  if (waiting_.size() >= kCapacity) return fail(kServiceBusy);
  waiting_.insert_or_assign(id, std::move(channel));
  return {};
}

void PendingRequests::forget(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  waiting_.erase(id);
}

void PendingRequests::deliver(std::uint64_t id, Result<json> reply) {
  // The reply is sent while the lock is held, so a request that is giving up either gets it
  // or has already been forgotten.
  std::lock_guard lock(mutex_);
  auto found = waiting_.find(id);
  if (found == waiting_.end()) return;
  auto channel = std::move(found->second);
  waiting_.erase(found);
  channel->send(std::move(reply));
}

void PendingRequests::close(const std::string& text) {
  std::lock_guard lock(mutex_);
  closed_ = true;
  for (auto& [id, channel] : waiting_) channel->send(fail(text));
  waiting_.clear();
}

}  // namespace quorl::memory
