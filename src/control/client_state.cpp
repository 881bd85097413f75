/*
 * Builds the `state` reply from the core program's `state --json` report, which is first checked
 * so that it and its `runtime` member are objects. Into it go the library's load outcome and the
 * host's overall status, compared with the report's workspace. Then come the sessions, snapshotted
 * after reconciling runs with the host, and finally the core path.
 */
#include "control/client_state.h"

#include <string>

#include "control/control_messages.h"
#include "control/native_status.h"
#include "control/protection_reasons.h"
#include "control/run_reconciliation.h"
#include "control/session_event.h"
#include "core/core_runner.h"
#include "support/json_reader.h"
#include "support/text.h"

namespace quorl::control {
namespace {

using json = nlohmann::json;

constexpr std::string_view kUnreadableReport = "核心程序返回的状态无法解析：";

Result<json> read_report(const std::string& output) {
  auto read = read_json(output);
  if (!read) return fail(std::string(kUnreadableReport) + read.error());
  json& report = *read;
  // A `null` report, and below it a missing or `null` runtime (operator[] inserts a missing one as
  // null), become empty objects, so the writes in client_state land in objects.
  if (report.is_null()) report = json::object();
  if (!report.is_object())
    return fail(std::string(kUnreadableReport) + "expected an object, found " + report.type_name());
  json& runtime = report["runtime"];
  if (runtime.is_null()) runtime = json::object();
  if (!runtime.is_object())
    return fail(std::string(kUnreadableReport) + "expected an object as runtime, found " +
                runtime.type_name());
  return read;
}

// nativeControl, protectedLaunch and unavailableReason, from the host's overall status.
void set_host_members(json& runtime, const Result<json>& status, const std::string& workspace) {
  // No status gives its error as the reason. A host bound to another or no workspace path gives
  // kOtherWorkspace. Otherwise nativeControl is true, and launch needs phase "ready", else
  // protection_reasons explains why.
  bool bound = false, launch = false;
  json reason;
  if (!status) {
    reason = status.error();
  } else if (status->value("workspacePath", json()) != workspace) {
    reason = std::string(kOtherWorkspace);
  } else {
    bound = true;
    launch = status->value("phase", json()) == "ready";
    if (!launch) reason = protection_reasons(*status);
  }
  runtime["nativeControl"] = bound;
  runtime["protectedLaunch"] = launch;
  runtime["unavailableReason"] = reason;
}

json session_snapshot(RunRegistry& runs) {
  RunRegistry::Runs snapshot;
  {
    // The lock is held only for the copy; the JSON is built from the copy after release.
    auto locked = runs.lock();
    snapshot = locked.runs();
  }
  json sessions = json::object();
  for (const auto& [id, run] : snapshot) sessions[id] = session_status_json(run);
  return sessions;
}

}  // namespace

Result<json> client_state(NativeControl& native, const core::Core& core) {
  auto output = QUORL_TRY(core::run_core_program(core, {"state", "--json"}, std::nullopt));
  auto report = QUORL_TRY(read_report(output));

  json& runtime = report["runtime"];
  runtime["protectionSetup"] = native.load().has_value();
  json workspace_member = report.value("workspace", json());
  // A missing or non-string workspace is compared as the empty string.
  std::string workspace = workspace_member.is_string() ? workspace_member.get<std::string>() : "";
  set_host_members(runtime, observe_native_status(native, std::nullopt, std::nullopt), workspace);

  // Reconciling first means the sessions snapshot reflects what the host reported.
  reconcile_runs(native, *core.runs);
  report["sessions"] = session_snapshot(*core.runs);
  // A path that is not UTF-8 cannot be a JSON text; its invalid bytes are shown replaced.
  report["core"] = text::lossy_utf8(core.core_path.native());
  return report;
}

}  // namespace quorl::control
