#pragma once

#include <cstddef>
#include <memory>

#include "framework/app.h"
#include "memory/one_shot.h"
#include "memory/pending_requests.h"
#include "memory/service_input.h"
#include "support/result.h"
#include "support/unique_fd.h"

namespace quorl::memory {

// Carries the ready signal, or the text the output ended with, to the start that waits.
using StartupChannel = OneShot<Status>;

struct ReaderParts {
  // Receives the pages' events; lives as long as the application.
  fw::AppHandle* app = nullptr;
  std::shared_ptr<StartupChannel> startup;
  std::shared_ptr<PendingRequests> requests;
  // Closed when the output ends, so a service that can no longer be heard is told to finish.
  std::shared_ptr<ServiceInput> input;
  UniqueFd output;
  std::size_t max_line_bytes = 0;
};

// Starts the detached thread that reads one service process's output until it ends: it
// reports readiness, hands replies to their requests, forwards events to the window "main",
// and at the end fails every waiting request and sends "memory-disconnected". Fails only
// when the system cannot start a thread.
[[nodiscard]] Status start_memory_reader(ReaderParts parts);

}  // namespace quorl::memory
