/*
 * Reads the test control file into a Control value and matches command lines against a command
 * name. load_control parses the file, and control_from copies each known key that is present and
 * not null, leaving the defaults otherwise. A canned answer exists only when an output or exit key
 * appears.
 */
#include "control.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace quorl::standin {

namespace {

using nlohmann::json;

template <class T>
void take(const json& object, const char* key, T& into) {
  // A missing or null key keeps the current value of into. A value of the wrong type makes get
  // throw json::exception, which load_control turns into an error.
  if (auto at = object.find(key); at != object.end() && !at->is_null()) into = at->get<T>();
}

std::optional<CannedAnswer> canned_answer(const json& object) {
  // A "command" key alone does not make a canned answer; at least one of these four keys must be
  // present.
  const bool canned = object.contains("stdout") || object.contains("stderr") ||
                      object.contains("exitStatus") || object.contains("signal");
  if (!canned) return std::nullopt;
  CannedAnswer answer;
  take(object, "stdout", answer.stdout_text);
  take(object, "stderr", answer.stderr_text);
  take(object, "exitStatus", answer.exit_status);
  take(object, "signal", answer.signal);
  take(object, "command", answer.command);
  return answer;
}

Control control_from(const json& object) {
  Control control;
  take(object, "platform", control.platform);
  take(object, "browserPreparation", control.browser_preparation);
  take(object, "bundledCore", control.bundled_core);
  take(object, "delayMs", control.delay_ms);
  take(object, "fail", control.failures);
  take(object, "runningEnvironments", control.running_environments);
  take(object, "detectedRegion", control.detected_region);
  bool crash = false;
  take(object, "crashBeforeCommit", crash);
  // Only true sets a crash point; false or an absent key leaves CrashPoint::None.
  if (crash) control.crash = CrashPoint::BeforeRename;
  control.canned = canned_answer(object);
  return control;
}

}  // namespace

Result<Control> load_control(const char* path) {
  if (path == nullptr || *path == '\0') return Control{};
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return Control{};

  std::ifstream in(path);
  if (!in) return fail(std::string("无法读取控制文件：") + path);
  // Parsing runs without exceptions, so malformed text gives a discarded value that fails the
  // is_object check below.
  const json object = json::parse(in, nullptr, false);
  if (!object.is_object()) return fail(std::string("控制文件不是 JSON 对象：") + path);
  try {
    return control_from(object);
  } catch (const json::exception& fault) {
    return fail(std::string("控制文件的取值类型不对：") + fault.what());
  }
}

bool matches_command(std::string_view command, std::span<const std::string> words) {
  if (words.empty()) return false;
  if (command == words[0]) return true;
  // For the words {"node", "add", "x"}, both "node" and "node add" match, but "add" does not.
  return words.size() >= 2 && command == words[0] + " " + words[1];
}

}  // namespace quorl::standin
