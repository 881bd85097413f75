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
#include "support/poison.h"
#include "support/process.h"
#include "support/result.h"
#include "volume/vault_state.h"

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

// The state of the project-memory bridge: the service lock and the one service it guards
// (empty while no service runs), and the volume the service works in.
class Memory {
 public:
  explicit Memory(volume::VaultState& volume, MemoryOptions options = {})
      : volume_(volume), options_(options) {}
  Memory(const Memory&) = delete;
  Memory& operator=(const Memory&) = delete;

  const MemoryOptions& options() const { return options_; }
  // Looked at only through active_volume, which never waits.
  volume::VaultState& volume() const { return volume_; }

  // Takes the service lock. Nothing when an earlier holder failed while holding it: the
  // record may then be half changed and is not looked at any more.
  std::optional<ServiceSlot> lock();

 private:
  friend class ServiceSlot;
  volume::VaultState& volume_;
  MemoryOptions options_;
  std::mutex mutex_;
  Poison poison_;
  std::optional<MemoryService> service_;
};

// The service lock, held: access to the recorded service. Leaving it while an exception
// unwinds marks the lock as unusable for good.
class ServiceSlot {
 public:
  ServiceSlot(ServiceSlot&&) noexcept = default;
  ServiceSlot& operator=(ServiceSlot&&) = delete;

  std::optional<MemoryService>& service() { return memory_->service_; }

 private:
  friend class Memory;
  ServiceSlot(Memory& memory, std::unique_lock<std::mutex> lock)
      : memory_(&memory), lock_(std::move(lock)), watch_(memory.poison_) {}

  Memory* memory_;
  std::unique_lock<std::mutex> lock_;
  // Declared after the lock, so it poisons before the lock is given back.
  Poison::Watch watch_;
};

}  // namespace quorl::memory
