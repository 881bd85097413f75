#include "scenario.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "json_file.h"

namespace memory_standin {
namespace {

// Every key is optional, and an absent one keeps the struct's default. A present key of the wrong
// type throws from get or value, and load_scenario catches that.
MethodScenario method_from(const json& value) {
  MethodScenario method;
  if (value.contains("error")) method.error = value.at("error").get<std::string>();
  if (value.contains("result")) method.result = value.at("result");
  if (value.contains("lines")) method.lines = value.at("lines").get<std::vector<std::string>>();
  method.delay_ms = value.value("delayMs", 0);
  method.no_reply = value.value("noReply", false);
  method.hold = value.value("hold", false);
  method.close_input = value.value("closeInput", false);
  if (value.contains("exit")) method.exit_status = value.at("exit").get<int>();
  return method;
}

Scenario scenario_from(const json& value) {
  Scenario scenario;
  scenario.start_delay_ms = value.value("startDelayMs", 0);
  if (value.contains("startLines"))
    scenario.start_lines = value.at("startLines").get<std::vector<std::string>>();
  if (value.contains("exitAfterStart"))
    scenario.exit_after_start = value.at("exitAfterStart").get<int>();
  scenario.linger_ms = value.value("lingerMs", 0);
  // Passing the current value as the fallback keeps the 30,000 ms default when retryBaseMs is
  // absent.
  scenario.retry_base_ms = value.value("retryBaseMs", scenario.retry_base_ms);
  if (value.contains("methods"))
    for (const auto& [name, method] : value.at("methods").items())
      scenario.methods.emplace(name, method_from(method));
  return scenario;
}

}  // namespace

std::filesystem::path control_file(const std::filesystem::path& data_dir) {
  // A variable that is set but empty counts as unset, so the data-folder default applies.
  if (const char* named = std::getenv("QUORL_MEMORY_STANDIN_CONTROL"); named && *named)
    return named;
  return data_dir / "standin-control.json";
}

json live_knob(const std::filesystem::path& data_dir, const std::string& key) {
  json knobs = read_json(control_file(data_dir), json::object());
  // The file is read again on every call, so edits take effect during a run. Content that is not
  // an object gives null, as does a missing key.
  return knobs.is_object() ? knobs.value(key, json()) : json();
}

std::optional<Scenario> load_scenario(const std::filesystem::path& path, std::string& error) {
  std::ifstream file(path);
  // A file that cannot be opened, a missing one included, is not an error: the run uses the
  // default scenario.
  if (!file) return Scenario{};
  std::stringstream text;
  text << file.rdbuf();
  // With exceptions off, malformed text parses to a discarded value, which the object check below
  // rejects.
  json value = json::parse(text.str(), nullptr, false);
  if (!value.is_object()) {
    error = "控制文件不是 JSON 对象：" + path.string();
    return std::nullopt;
  }
  try {
    return scenario_from(value);
  } catch (const json::exception& failure) {
    error = "控制文件无效：" + std::string(failure.what());
    return std::nullopt;
  }
}

}  // namespace memory_standin
