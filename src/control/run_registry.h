#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorl::control {

// Where a run stands with the host.
enum class RunPhase {
  // The host has, or may still have, a browser of this run alive.
  Running,
  // Still alive, or maybe, and a stop or clean-up of it is pending or in progress.
  Stopping,
  // Stopped and cleaned up, as the host confirmed.
  Ended,
};

// How far the start of a run came; the pages see the number.
enum class RunStage : std::uint8_t { Starting = 1, Admitted = 5 };

// The latest run of one environment.
struct EnvironmentRun {
  // Progress lines, oldest first.
  std::vector<std::string> lines;
  // The run generation the host gave at reservation, hyphenated lower-case.
  std::string run_id;
  // The text the run ended or failed with; a later one replaces it.
  std::optional<std::string> ended;
  RunPhase phase = RunPhase::Ended;
  // The host confirmed the start of this run generation (until it is lost or stopped).
  bool admitted = false;
  // The run did not come up as asked, or was lost.
  bool failed = false;
  RunStage stage = RunStage::Starting;

  // The two flags the pages see (SessionStatus).
  bool running() const { return phase != RunPhase::Ended; }
  bool stopping() const { return phase == RunPhase::Stopping; }
};

// The client's runs by environment identifier (the hyphenated lower-case text under which a start
// stored them; looked up byte for byte), behind one mutex. A start replaces an environment's
// record; nothing removes one.
class RunRegistry {
 public:
  using Runs = std::map<std::string, EnvironmentRun, std::less<>>;

  // The records while the registry's mutex is held. Keep it for short sections only: never
  // across a call into the native library or a run of the core program.
  class Locked {
   public:
    EnvironmentRun* find(std::string_view environment_id);
    // The record only while it still carries `run_id`.
    EnvironmentRun* find_generation(std::string_view environment_id, std::string_view run_id);
    // Stores `run` under `environment_id`, discarding the record it had.
    void insert(std::string environment_id, EnvironmentRun run);
    Runs& runs() { return runs_; }

   private:
    friend class RunRegistry;
    Locked(std::mutex& mutex, Runs& runs) : lock_(mutex), runs_(runs) {}
    std::unique_lock<std::mutex> lock_;
    Runs& runs_;
  };

  Locked lock() { return Locked(mutex_, runs_); }

  // The environments whose run has not ended, in the registry's order; closing the workspace
  // stops each of them.
  std::vector<std::string> active_environment_ids();

 private:
  std::mutex mutex_;
  Runs runs_;
};

// True when `run` exists, carries `run_id` and is running without being stopped.
bool is_live_generation(const EnvironmentRun* run, std::string_view run_id);

void push_line(EnvironmentRun& run, std::string line);

}  // namespace quorl::control
