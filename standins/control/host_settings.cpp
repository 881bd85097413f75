/*
 * Turns the JSON control file named by an environment variable into HostSettings and picks the
 * fault that applies to a call. Bad content never throws: an unset variable gives defaults, an
 * unopenable or unparsable file gives phase "failed" with one reason, and members of the wrong
 * type are ignored.
 */
#include "host_settings.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace quorl::standin::control {
namespace {

std::optional<std::string> text_member(const json& object, const char* key) {
  auto found = object.find(key);
  // A member that is present but not a string counts as absent.
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

std::optional<json> member(const json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end()) return std::nullopt;
  return *found;
}

Fault read_fault(const json& entry) {
  Fault fault;
  fault.operation = text_member(entry, "operation").value_or("");
  fault.environment_id = text_member(entry, "environmentID");
  // Only the exact string "null" sets this; an absent member compares unequal.
  fault.null_reply = text_member(entry, "reply") == "null";
  fault.text = text_member(entry, "text");
  fault.file = text_member(entry, "file");
  fault.message = text_member(entry, "message");
  fault.outcome = text_member(entry, "outcome");
  fault.reasons = member(entry, "reasons");
  fault.observation = member(entry, "observation");
  // Only non-negative integers count: 250 gives 250 ms, while -1 or 2.5 leaves no delay.
  if (auto delay = member(entry, "delayMs"); delay && delay->is_number_unsigned())
    fault.delay = std::chrono::milliseconds(delay->get<std::uint64_t>());
  fault.gate = text_member(entry, "gate");
  return fault;
}

HostSettings settings_from(const json& file) {
  HostSettings settings;
  // A top-level array or scalar gives default settings with no failure reason.
  if (!file.is_object()) return settings;
  if (auto phase = text_member(file, "phase")) settings.phase = *phase;
  if (auto reasons = member(file, "reasons")) settings.reasons = *reasons;
  settings.workspace_path = text_member(file, "workspacePath");
  if (auto digest = text_member(file, "configurationSHA256"))
    settings.configuration_sha256 = *digest;
  if (auto preparation = member(file, "preparation"); preparation && preparation->is_object()) {
    if (auto status = text_member(*preparation, "status")) settings.preparation_status = *status;
    if (auto reasons = member(*preparation, "reasons")) settings.preparation_reasons = *reasons;
  }
  settings.log_path = text_member(file, "log");
  settings.counters_path = text_member(file, "counters");
  if (auto faults = member(file, "faults"); faults && faults->is_array())
    for (const auto& entry : *faults)
      if (entry.is_object()) settings.faults.push_back(read_fault(entry));
  return settings;
}

HostSettings unreadable(std::string reason) {
  HostSettings settings;
  settings.phase = "failed";
  settings.reasons = json::array({std::move(reason)});
  return settings;
}

}  // namespace

HostSettings read_host_settings() {
  const char* path = std::getenv(kControlFileVariable);
  // An unset or empty variable means default settings and no faults.
  if (!path || !*path) return {};
  std::ifstream in(path, std::ios::binary);
  if (!in) return unreadable(std::string("控制文件无法打开：") + path);
  std::stringstream content;
  content << in.rdbuf();
  json file = json::parse(content.str(), nullptr, false);
  if (file.is_discarded()) return unreadable(std::string("控制文件不是 JSON：") + path);
  return settings_from(file);
}

const Fault* find_fault(const HostSettings& settings, std::string_view operation,
                        const json& request) {
  std::optional<std::string> environment;
  if (request.is_object()) environment = text_member(request, "environmentID");
  for (const auto& fault : settings.faults) {
    if (fault.operation != operation) continue;
    // A fault naming an environmentID matches only requests carrying that same string; one without
    // matches any request for the operation.
    if (fault.environment_id && fault.environment_id != environment) continue;
    // The first match in file order wins; the pointer refers into settings.faults and is valid
    // only while that settings value lives.
    return &fault;
  }
  return nullptr;
}

}  // namespace quorl::standin::control
