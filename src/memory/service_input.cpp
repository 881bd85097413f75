#include "memory/service_input.h"

#include <string>

#include "memory/memory_messages.h"
#include "support/process.h"

namespace quorl::memory {

bool ServiceInput::is_open() {
  std::lock_guard lock(mutex_);
  return static_cast<bool>(fd_);
}

Status ServiceInput::write(std::string_view line) {
  std::lock_guard lock(mutex_);
  if (!fd_) return fail(kServiceClosed);
  // The client ignores SIGPIPE, so a service that closed its input gives EPIPE here.
  if (!process::write_all(fd_.get(), line)) return fail(kServiceClosed);
  return {};
}

void ServiceInput::close() {
  std::lock_guard lock(mutex_);
  fd_.reset();
}

}  // namespace quorl::memory
