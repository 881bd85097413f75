#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "memory/pending_requests.h"
#include "memory/service_input.h"
#include "support/process.h"
#include "support/result.h"

namespace quorl::memory {

// How long the bridge waits for the service. The defaults are the product's; tests shorten them.
struct MemoryOptions {
  // From the start of the process to its {"ready":true} line.
  std::chrono::milliseconds ready_wait = std::chrono::seconds(90);
  // From the write of a request line to its reply.
  std::chrono::milliseconds reply_wait = std::chrono::seconds(600);
  // From closing the service's input to its end, when the workspace closes.
  std::chrono::milliseconds stop_wait = std::chrono::seconds(12);
  std::chrono::milliseconds stop_poll = std::chrono::milliseconds(50);
  // The longest output line the reader accepts, its line feed included.
  std::size_t max_line_bytes = std::size_t{128} * 1024 * 1024;
};

// A started service process, recorded once it announced that it is ready.
struct MemoryService {
  // The process; its pipes live in `input` and with the reader.
  process::Child child;
  std::optional<int> exit_status;
  std::shared_ptr<PendingRequests> requests;
  // The last identifier used by this process: the first request of every process gets 1.
  std::uint64_t next_id = 0;
  std::shared_ptr<ServiceInput> input;

  // True once the process has ended; polls without waiting while its status is unknown.
  [[nodiscard]] Result<bool> has_ended();
};

class ServiceSlot;

// The managed state of the project-memory bridge: the service lock and the one service it
// guards. Empty while no service runs.
class Memory {
 public:
  Memory() = default;
  explicit Memory(MemoryOptions options) : options_(options) {}
  Memory(const Memory&) = delete;
  Memory& operator=(const Memory&) = delete;

  const MemoryOptions& options() const { return options_; }

  // Takes the service lock. Nothing when an earlier holder failed while holding it: the
  // record may then be half changed and is not looked at any more.
  std::optional<ServiceSlot> lock();

 private:
  friend class ServiceSlot;
  MemoryOptions options_;
  std::mutex mutex_;
  bool poisoned_ = false;
  std::optional<MemoryService> service_;
};

// The service lock, held: access to the recorded service. Leaving it while an exception
// unwinds marks the lock as unusable for good.
class ServiceSlot {
 public:
  ServiceSlot(ServiceSlot&& other) noexcept
      : memory_(std::exchange(other.memory_, nullptr)),
        lock_(std::move(other.lock_)),
        exceptions_at_entry_(other.exceptions_at_entry_) {}
  ServiceSlot& operator=(ServiceSlot&&) = delete;
  ~ServiceSlot() {
    if (memory_ && std::uncaught_exceptions() > exceptions_at_entry_) memory_->poisoned_ = true;
  }

  std::optional<MemoryService>& service() { return memory_->service_; }

 private:
  friend class Memory;
  ServiceSlot(Memory& memory, std::unique_lock<std::mutex> lock)
      : memory_(&memory),
        lock_(std::move(lock)),
        exceptions_at_entry_(std::uncaught_exceptions()) {}

  Memory* memory_;
  std::unique_lock<std::mutex> lock_;
  int exceptions_at_entry_;
};

}  // namespace quorl::memory
