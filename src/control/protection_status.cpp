/*
 * Runs the core program's "state --json" to learn the unlocked workspace, then asks the host for
 * its status. It answers the ready sentence or the host's reasons only when the host is bound to
 * that same workspace. A failure to run the program, read its output or observe the host is passed
 * on as a failure.
 */
#include "control/protection_status.h"

#include "control/control_messages.h"
#include "control/native_status.h"
#include "control/protection_reasons.h"
#include "core/core_runner.h"
#include "support/json_reader.h"

namespace quorl::control {

Result<std::string> protection_status(NativeControl& native, const core::Core& core) {
  auto output = QUORL_TRY(core::run_core_program(core, {"state", "--json"}, std::nullopt));
  auto read = read_json(output);
  if (!read) return fail("无法读取当前工作区");
  const nlohmann::json& report = *read;
  auto observation = QUORL_TRY(observe_native_status(native, std::nullopt, std::nullopt));

  auto workspace = report.is_object() ? report.find("workspace") : report.end();
  if (!report.is_object() || workspace == report.end() || !workspace->is_string())
    return fail("当前工作区缺失");
  auto bound = observation.find("workspacePath");
  if (bound == observation.end() || !bound->is_string() || *bound != *workspace)
    return fail(kOtherWorkspace);
  // A phase other than "ready", including a missing one, falls through to the reasons.
  if (observation.value("phase", nlohmann::json()) == "ready")
    return std::string("系统宿主准入核对通过；每次启动仍会重新核验。");
  return protection_reasons(observation);
}

}  // namespace quorl::control
