/*
 * Asks the host for its status, scoped by an optional environment key and run ID, and returns the
 * observation object once the outcome is "observed".
 */
#include "control/native_status.h"

#include "control/native_call.h"
#include "support/uuid.h"

namespace quorl::control {
namespace {

// Compared as parsed values, so two texts that parse to the same UUID match; a non-string or
// unparseable value on either side never does.
bool same_uuid(const json& value, const std::string& expected) {
  if (!value.is_string()) return false;
  auto observed = uuid::parse(value.get_ref<const std::string&>());
  auto wanted = uuid::parse(expected);
  return observed && wanted && *observed == *wanted;
}

}  // namespace

Result<json> observe_native_status(NativeControl& native,
                                   const std::optional<std::string>& environment_key,
                                   const std::optional<std::string>& run_id) {
  json request = {{"operation", "status"}};
  if (environment_key) request["environmentID"] = *environment_key;
  if (run_id) request["runID"] = *run_id;
  auto response = QUORL_TRY(native_call(native, std::move(request)));
  if (response["outcome"] != "observed") return fail("系统控制会话已失效，请重新检查保护状态。");
  auto observation = response.find("observation");
  if (observation == response.end() || !observation->is_object())
    return fail("系统控制没有返回准备状态");
  // The observation's runID is checked only when a run ID was asked for.
  if (run_id && !same_uuid(observation->value("runID", json()), *run_id))
    return fail("系统控制返回了不同运行代次的状态");
  return std::move(*observation);
}

}  // namespace quorl::control
