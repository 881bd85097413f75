#pragma once

#include <mutex>
#include <string_view>

#include "support/result.h"
#include "support/unique_fd.h"

namespace quorl::memory {

// The write end of the service's standard input. Requests write through it while the service
// lock is held; a stop, a failed start or the end of the service's output closes it, which is
// how the service is told to finish (it is never signalled).
class ServiceInput {
 public:
  explicit ServiceInput(UniqueFd fd) : fd_(std::move(fd)) {}

  bool is_open();
  // Writes all of `line`; a closed input or a failed write (the service closed its end) is
  // the closed message.
  [[nodiscard]] Status write(std::string_view line);
  // Idempotent.
  void close();

 private:
  std::mutex mutex_;
  UniqueFd fd_;
};

}  // namespace quorl::memory
