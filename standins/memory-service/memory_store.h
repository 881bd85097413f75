#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace memory_standin {

using json = nlohmann::json;

// The answer to one method: a result or an error text, and the events it causes.
struct MethodOutcome {
  std::optional<json> result;
  std::optional<std::string> error;
  std::vector<json> events;  // whole event lines: {"event":…,"payload":…}
};

// The stand-in's memory data, kept as JSON files in its data folder (the volume's "Memory"):
// the app lock and the agents' project grants. Writes go through a temporary file and a
// rename, so a crash never leaves half a file.
class MemoryStore {
 public:
  explicit MemoryStore(std::filesystem::path data_dir) : data_dir_(std::move(data_dir)) {}
  MethodOutcome call(std::string_view method, const json& args);

 private:
  json read(std::string_view name, json fallback) const;
  void write(std::string_view name, const json& value) const;

  json lock_state() const;
  json public_lock_state(const json& lock) const;
  MethodOutcome app_lock_state();
  MethodOutcome setup_app_lock(const json& args);
  MethodOutcome lock_app();
  MethodOutcome unlock_app(const json& args);
  MethodOutcome connect_project_agent(const json& args);
  MethodOutcome project_agent_status(const json& args);
  MethodOutcome snapshot();
  json snapshot_payload() const;

  std::filesystem::path data_dir_;
};

}  // namespace memory_standin
