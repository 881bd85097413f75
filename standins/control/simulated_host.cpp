/*
 * Plays the control host for the library. answer and prepare either hand a fault's replacement
 * text straight back, or parse the request; act then dispatches it by "operation" to one handler
 * under the mutex, and a fault that does not replace the work may amend the reply. Runs live in
 * runs_ under random version-4 identifiers and move from reserved to running to stopped. Replies
 * are {"ok":true,"response":{schema, outcome, observation}} or {"ok":false,"message"}.
 */
#include "simulated_host.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace quorl::standin::control {
namespace {

// The reason given wherever a runID is not in runs_.
constexpr const char* kUnknownRun = "系统控制宿主没有这个运行代次";

// A missing key and a non-string value both give "", which the handlers treat as absent.
std::string text_of(const json& request, const char* key) {
  auto found = request.find(key);
  return found != request.end() && found->is_string() ? found->get<std::string>() : "";
}

// A null observation leaves the member out, as in heartbeat's reply.
json success(std::string outcome, json observation = nullptr) {
  json response = {{"schema", 1}, {"outcome", std::move(outcome)}};
  if (!observation.is_null()) response["observation"] = std::move(observation);
  return {{"ok", true}, {"response", std::move(response)}};
}

// A refusal is still ok:true; the refusal is carried by the outcome and by the observation's phase
// and reasons.
json refusal(std::string outcome, std::string phase, json reasons) {
  return success(std::move(outcome),
                 {{"phase", std::move(phase)}, {"reasons", std::move(reasons)}});
}

json host_failure(std::string message) {
  return {{"ok", false}, {"message", std::move(message)}};
}

void bind_workspace(json& observation, const HostSettings& settings) {
  if (settings.workspace_path) observation["workspacePath"] = *settings.workspace_path;
}

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// A fault that replaces the host's work answers on its own.
std::optional<std::string> replacement(const Fault& fault, const HostSettings& settings) {
  // The order matches Fault::replaces_work, so the last line is reached only when outcome is the
  // member that is set. An outcome refusal reports the host's configured phase.
  if (fault.null_reply) return std::nullopt;
  if (fault.text) return *fault.text;
  if (fault.file) return file_bytes(*fault.file);
  if (fault.message) return host_failure(*fault.message).dump();
  return refusal(*fault.outcome, settings.phase, fault.reasons.value_or(json::array())).dump();
}

// A fault that only changes the answer of a host that has acted.
void amend(json& reply, const Fault* fault) {
  // A reply without "response", such as the host failure for an unknown or unparsable request, is
  // left as it is.
  if (!fault || !reply.contains("response")) return;
  json& response = reply["response"];
  if (!fault->reasons && !fault->observation) return;
  json& observation = response["observation"];
  // heartbeat's reply has no observation, so operator[] creates a null that becomes an object
  // here. Members from the fault's observation override existing ones, including reasons set just
  // above.
  if (!observation.is_object()) observation = json::object();
  if (fault->reasons) observation["reasons"] = *fault->reasons;
  if (fault->observation && fault->observation->is_object())
    for (const auto& [key, value] : fault->observation->items()) observation[key] = value;
}

}  // namespace

std::string operation_of(const json& request) {
  return request.is_object() ? text_of(request, "operation") : "";
}

std::optional<std::string> SimulatedHost::answer(const std::string& request_text,
                                                 const HostSettings& settings, const Fault* fault) {
  // A replacing fault answers before any parsing, so the request never reaches runs_.
  if (fault && fault->replaces_work()) return replacement(*fault, settings);
  // Parsing without exceptions turns bad text into a discarded value; operation_of then gives ""
  // and act answers with a host failure.
  json request = json::parse(request_text, nullptr, false);
  json reply = act(request, settings);
  amend(reply, fault);
  return reply.dump();
}

std::optional<std::string> SimulatedHost::prepare(const HostSettings& settings,
                                                  const Fault* fault) {
  // prepare never touches runs_ or the mutex, and a fault that only amends has no effect on it.
  if (fault && fault->replaces_work()) return replacement(*fault, settings);
  json preparation = {{"schema", 1},
                      {"status", settings.preparation_status},
                      {"reasons", settings.preparation_reasons}};
  return json{{"ok", true}, {"preparation", std::move(preparation)}, {"message", ""}}.dump();
}

json SimulatedHost::act(const json& request, const HostSettings& settings) {
  std::string operation = operation_of(request);
  // The lock covers every handler, so runs_ is read and changed by one request at a time.
  std::lock_guard lock(mutex_);
  if (operation == "heartbeat") return heartbeat();
  if (operation == "status") return status(request, settings);
  if (operation == "reserve") return reserve(request, settings);
  if (operation == "start") return start(request, settings);
  if (operation == "stop") return stop(request, settings);
  return host_failure("控制请求无法识别");
}

json SimulatedHost::heartbeat() {
  return success("accepted");
}

json SimulatedHost::status(const json& request, const HostSettings& settings) {
  std::string environment = text_of(request, "environmentID");
  std::string run_id = text_of(request, "runID");
  // Example: a runID of a reserved run replaces the host phase with "reserved" and empty reasons,
  // and an unknown runID gives "unknown". An environmentID only adds the configured digest.
  json observation = {{"phase", settings.phase}, {"reasons", settings.reasons}};
  bind_workspace(observation, settings);
  if (!environment.empty()) {
    observation["environmentID"] = environment;
    observation["configurationSHA256"] = settings.configuration_sha256;
  }
  if (!run_id.empty()) {
    observation["runID"] = run_id;
    auto run = runs_.find(run_id);
    if (run == runs_.end()) {
      observation["phase"] = "unknown";
      observation["reasons"] = json::array({kUnknownRun});
    } else {
      observation["phase"] = run->second.phase;
      observation["reasons"] = json::array();
    }
  }
  return success("observed", std::move(observation));
}

json SimulatedHost::reserve(const json& request, const HostSettings& settings) {
  std::string environment = text_of(request, "environmentID");
  // Reservation needs the host in "ready"; otherwise the refusal echoes the host's own reasons.
  if (settings.phase != "ready") return refusal("refused", settings.phase, settings.reasons);
  if (environment.empty())
    return refusal("refused", settings.phase, json::array({"预留请求缺少环境编号"}));
  std::string run_id = new_run_id();
  // Each run remembers its environment, which start and stop must match.
  runs_[run_id] = Run{.environment_id = environment, .phase = "reserved"};
  json observation = {{"phase", "reserved"}, {"environmentID", environment}, {"runID", run_id}};
  bind_workspace(observation, settings);
  return success("reserved", std::move(observation));
}

json SimulatedHost::start(const json& request, const HostSettings& settings) {
  auto run = runs_.find(text_of(request, "runID"));
  // The checks run in this order, and the first one that fails decides the reason: unknown run,
  // other environment, changed digest, not reserved. A second start of the same run is refused by
  // the last check.
  if (run == runs_.end()) return refusal("refused", "unknown", json::array({kUnknownRun}));
  Run& found = run->second;
  if (found.environment_id != text_of(request, "environmentID"))
    return refusal("refused", found.phase, json::array({"运行代次属于另一个环境"}));
  if (text_of(request, "configurationSHA256") != settings.configuration_sha256)
    return refusal("refused", found.phase, json::array({"环境配置已变化，请重新启动"}));
  if (found.phase != "reserved")
    return refusal("refused", found.phase, json::array({"运行代次不在预留状态"}));
  found.phase = "running";
  return success("started", {{"phase", "running"}, {"runID", run->first}});
}

json SimulatedHost::stop(const json& request, const HostSettings& settings) {
  auto run = runs_.find(text_of(request, "runID"));
  // Only a known run of the same environment is needed; a run in any phase, including stopped,
  // becomes stopped.
  if (run == runs_.end() || run->second.environment_id != text_of(request, "environmentID"))
    return refusal("refused", settings.phase, json::array({kUnknownRun}));
  run->second.phase = "stopped";
  return success("stopped", {{"phase", "stopped"}, {"runID", run->first}});
}

std::string SimulatedHost::new_run_id() {
  std::uint64_t high = random_(), low = random_();
  // Version 4, RFC 4122 variant.
  high = (high & ~0xF000ull) | 0x4000ull;
  // Bits 12–15 of high are the first digit of the third group, so that digit is always 4. The top
  // two bits of low make the fourth group start with 8, 9, a or b.
  low = (low & ~(0xC000ull << 48)) | (0x8000ull << 48);
  // 36 characters plus the terminating NUL.
  char text[37];
  std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(high >> 32),
                static_cast<unsigned>((high >> 16) & 0xFFFF), static_cast<unsigned>(high & 0xFFFF),
                static_cast<unsigned>(low >> 48),
                static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
  return text;
}

}  // namespace quorl::standin::control
