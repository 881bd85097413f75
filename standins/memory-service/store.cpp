/*
 * Keeps the service's shared state in three parts: JSON files in the data folder, a queue of
 * outgoing event lines, and timers keyed by name. While a call runs, handlers queue events through
 * changed(), announce_lock() or emit(). take_events() then raises the sequence in revision.json
 * once and puts the change snapshot after the other events. run_due repeatedly takes the earliest
 * due timer, erases it and runs it, so actions may add or cancel timers safely.
 */
#include "store.h"

#include <cstdlib>

#include "arguments.h"
#include "ids.h"
#include "json_file.h"
#include "snapshot.h"

namespace memory_standin {
namespace {

constexpr std::string_view kRevisionFile = "revision.json";

std::filesystem::path env_path(const char* name, const std::filesystem::path& fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::filesystem::path(value) : fallback;
}

}  // namespace

// For example, with no variables set and data_dir /v/Memory, brain_root becomes
// /v/Projects/Default and codex_home becomes /v/Clients/Codex. host_executable stays empty.
Places Places::from_environment(const std::filesystem::path& data_dir) {
  // Without the client's variables (a stand-in run by hand) the volume is the data folder's
  // parent, laid out as the client lays it out.
  auto volume = env_path("QUORL_ACCOUNT_VOLUME", data_dir.parent_path());
  const char* host = std::getenv("QUORL_HOST_EXECUTABLE");
  return {.data_dir = data_dir,
          .brain_root = env_path("RECALLORY_BRAIN_ROOT", volume / "Projects" / "Default"),
          .codex_home = env_path("CODEX_HOME", volume / "Clients" / "Codex"),
          .claude_config = env_path("CLAUDE_CONFIG_DIR", volume / "Clients" / "Claude"),
          .host_executable = host ? host : ""};
}

Store::Store(Places places, Timing timing) : places_(std::move(places)), timing_(timing) {}

json Store::read(std::string_view name, json fallback) const {
  return read_json(data_dir() / name, std::move(fallback));
}

json Store::read_kept(std::string_view name, json fallback) const {
  auto text = read_text(data_dir() / name);
  if (!text) return fallback;
  // With exceptions off, bad text parses to a discarded value, which is not an object. A damaged
  // file, or any file whose top level is not an object, therefore goes to refuse.
  json value = json::parse(*text, nullptr, false);
  if (!value.is_object())
    refuse("资料文件已损坏，请检查资料目录（未做任何修改）：" + std::string(name));
  return value;
}

void Store::write(std::string_view name, const json& value) const {
  write_json(data_dir() / name, value);
}

void Store::announce_lock(const json& state) {
  events_.push_back({{"event", "lock"}, {"payload", state}});
}

json Store::revision() {
  json kept = read(kRevisionFile, json::object());
  // A file that is missing, damaged or has no epoch starts a new epoch at sequence 0. It is
  // written at once so later calls see the same epoch.
  if (!kept.is_object() || !kept.contains("epoch")) {
    kept = {{"epoch", random_hex(8)}, {"sequence", 0}};
    write(kRevisionFile, kept);
  }
  // Only epoch and sequence are returned; any other members of the file are dropped.
  return {{"epoch", kept.value("epoch", "")}, {"sequence", kept.value("sequence", 0)}};
}

std::vector<json> Store::take_events() {
  // However many times changed() was called, the flag gives one increment; sequence 4 on disk
  // becomes 5. The file is written before snapshot_of runs.
  if (changed_) {
    changed_ = false;
    json kept = revision();
    kept["sequence"] = kept.value("sequence", 0) + 1;
    write(kRevisionFile, kept);
    // The snapshot is pushed after the events queued during the call, so it always comes last.
    events_.push_back({{"event", "change"}, {"payload", snapshot_of(*this)}});
  }
  // exchange returns the queued lines and leaves the queue empty for the next call.
  return std::exchange(events_, {});
}

void Store::at(const std::string& key, Clock::time_point due, std::function<void(Store&)> action) {
  // Assigning to an existing key replaces both its due time and its action.
  timers_[key] = {due, std::move(action)};
}

std::optional<Clock::time_point> Store::next_due() const {
  std::optional<Clock::time_point> next;
  // A linear scan over all timers. The result is empty when there are none.
  for (const auto& [key, timer] : timers_)
    if (!next || timer.due < *next) next = timer.due;
  return next;
}

void Store::run_due(Clock::time_point now) {
  // The search restarts after every action because an action may add, replace or cancel timers,
  // which can invalidate iterators. Among due timers the earliest runs first; on equal times the
  // key that sorts first wins.
  for (;;) {
    auto due = timers_.end();
    for (auto timer = timers_.begin(); timer != timers_.end(); ++timer)
      if (timer->second.due <= now && (due == timers_.end() || timer->second.due < due->second.due))
        due = timer;
    if (due == timers_.end()) return;
    // The action is moved out and its entry erased before the call. An action that sets its own
    // key again therefore installs a new timer instead of having it erased afterwards.
    auto action = std::move(due->second.action);
    timers_.erase(due);
    action(*this);
  }
}

}  // namespace memory_standin
