#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "memory/one_shot.h"
#include "support/result.h"

namespace quorl::memory {

using json = nlohmann::json;

// One request's answer: the service's result, or the message the page is shown.
using ReplyChannel = OneShot<Result<json>>;

// The requests of one service process whose line was written and whose reply has not come
// yet. Shared by the requesting threads and the process's reader; a new process gets a new
// record, so a reply of an old process can never reach a request of a new one.
class PendingRequests {
 public:
  static constexpr std::size_t kCapacity = 32;

  // Enters a request before its line is written; refused once the output has ended or while
  // kCapacity requests wait.
  [[nodiscard]] Status enter(std::uint64_t id, std::shared_ptr<ReplyChannel> channel);
  // Forgets a request that gave up waiting; a reply that comes later is ignored.
  void forget(std::uint64_t id);
  // Hands a reply to the request with `id`; an identifier that does not wait is ignored.
  void deliver(std::uint64_t id, Result<json> reply);
  // The service's output has ended: every waiting request fails with `text` and no request
  // is taken any more.
  void close(const std::string& text);

 private:
  std::mutex mutex_;
  std::map<std::uint64_t, std::shared_ptr<ReplyChannel>> waiting_;
  bool closed_ = false;
};

}  // namespace quorl::memory
