/*
 * Checks the host's answer to "reserve": its outcome, the workspace it is bound to, and that the
 * reserved run belongs to the environment asked for; it then answers the run ID in canonical form.
 * The two helpers read members without throwing, so a missing or mistyped field becomes a refusal
 * rather than an exception.
 */
#include "control/reservation.h"

#include "control/control_messages.h"
#include "control/protection_reasons.h"
#include "support/uuid.h"

namespace quorl::control {
namespace {

using json = nlohmann::json;

// Answers one shared null value for a non-object or a missing key, so callers can compare or
// type-check the result without testing for absence first.
const json& member(const json& object, const char* key) {
  static const json kAbsent;
  if (!object.is_object()) return kAbsent;
  auto found = object.find(key);
  return found == object.end() ? kAbsent : *found;
}

std::optional<uuid::Bytes> uuid_member(const json& object, const char* key) {
  const json& value = member(object, key);
  if (!value.is_string()) return std::nullopt;
  return uuid::parse(value.get_ref<const std::string&>());
}

}  // namespace

Result<std::string> parse_reservation(const json& response, std::string_view environment_key,
                                      std::string_view workspace_path) {
  const json& observation = member(response, "observation");
  // On any outcome but "reserved", the failure text comes from the observation's reasons, or the
  // not-ready message when there is no observation.
  if (member(response, "outcome") != "reserved") return fail(protection_reasons(observation));
  const json& bound = member(observation, "workspacePath");
  if (!bound.is_string() || bound.get_ref<const std::string&>() != workspace_path)
    return fail(kOtherWorkspace);
  auto environment = uuid::parse(environment_key);
  if (!environment) return fail(kInvalidEnvironment);
  auto run_id = uuid_member(observation, "runID");
  if (!run_id || *run_id == uuid::Bytes{}) return fail("系统宿主未返回有效运行预留");
  if (member(observation, "phase") != "reserved" ||
      uuid_member(observation, "environmentID") != environment)
    return fail("系统宿主返回的运行预留与当前环境不匹配");
  return uuid::format(*run_id);
}

}  // namespace quorl::control
