#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace memory_standin {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// The answer to one method: a result or an error text.
struct MethodOutcome {
  std::optional<json> result;
  std::optional<std::string> error;
};

// Where the service keeps things: its own data folder (the volume's "Memory") and the places the
// client names in its environment.
struct Places {
  std::filesystem::path data_dir;       // --user-data-dir: app lock, libraries, grants, access
  std::filesystem::path brain_root;     // RECALLORY_BRAIN_ROOT: the default project library
  std::filesystem::path codex_home;     // CODEX_HOME
  std::filesystem::path claude_config;  // CLAUDE_CONFIG_DIR
  std::string host_executable;          // QUORL_HOST_EXECUTABLE
  // Read from the environment; missing values fall back to places beside the data folder.
  static Places from_environment(const std::filesystem::path& data_dir);
};

// Lengths the client's tests shorten through the control file; the product values otherwise.
struct Timing {
  std::chrono::milliseconds retry_base{30'000};  // the first wait after too many wrong PINs
};

// The state every handler works on: the data folder's JSON files, the events the current call
// causes, timers, and what the snapshot shows that lives only in memory (the running transfer).
// One thread uses it: the service loop.
class Store {
 public:
  Store(Places places, Timing timing);

  const Places& places() const { return places_; }
  const Timing& timing() const { return timing_; }
  const std::filesystem::path& data_dir() const { return places_.data_dir; }

  // JSON files in the data folder, by name ("libraries.json"). Missing or damaged: the fallback.
  json read(std::string_view name, json fallback) const;
  void write(std::string_view name, const json& value) const;
  // The same for files whose loss would do harm (the app lock, the libraries, the grants): a
  // file that is there but damaged is refused, never taken for missing and written over.
  json read_kept(std::string_view name, json fallback) const;

  // Something the snapshot or a list shows has changed: after this call the service announces
  // a "memory-change" snapshot with the next sequence number (once per call however often this
  // is called).
  void changed() { changed_ = true; }
  // Announces the app lock's new state as a "memory-lock" event.
  void announce_lock(const json& state);
  // Any other whole event line, {"event":…,"payload":…}.
  void emit(json line) { events_.push_back(std::move(line)); }
  // The event lines caused since the last call, the change snapshot last. Called by the loop
  // after each request and each timer, before it writes the reply.
  std::vector<json> take_events();

  // The snapshot's revision: an epoch fixed when the data folder was first used, and the
  // sequence of the last announced change.
  json revision();

  // Timers: one action per key; setting a key again replaces its action.
  void at(const std::string& key, Clock::time_point due, std::function<void(Store&)> action);
  void cancel(const std::string& key) { timers_.erase(key); }
  std::optional<Clock::time_point> next_due() const;
  // Runs every action that is due (each may set new timers).
  void run_due(Clock::time_point now);

  // The identifier of the request being handled (null while a timer runs).
  json request_id = nullptr;
  // Set by a handler that answers later: it writes its own {"id":…,"result":…} line through
  // emit() once done (a long import whose progress the pages poll meanwhile), so no reply line
  // is written now.
  bool answer_later = false;

  // What a running transfer reports: the snapshot's `progress` (null when none) and `running`.
  json progress = nullptr;
  bool running = false;

  // A per-service cache owned by one module (the catalogue's index), made on first use.
  template <class T>
  T& cache(const std::string& key) {
    auto& slot = caches_[key];
    if (!slot) slot = std::make_shared<T>();
    return *std::static_pointer_cast<T>(slot);
  }

 private:
  struct Timer {
    Clock::time_point due;
    std::function<void(Store&)> action;
  };

  Places places_;
  Timing timing_;
  std::vector<json> events_;
  bool changed_ = false;
  std::map<std::string, Timer> timers_;
  std::map<std::string, std::shared_ptr<void>> caches_;
};

}  // namespace memory_standin
