/*
 * Joins the string entries of an object's "reasons" array into one text, one line feed between
 * two, and answers the fixed not-ready message when nothing was gathered; a non-object, a missing
 * or non-array member and non-string entries all count as nothing.
 */
#include "control/protection_reasons.h"

#include "control/control_messages.h"

namespace quorl::control {

std::string protection_reasons(const nlohmann::json& value) {
  std::string joined;
  if (value.is_object()) {
    auto reasons = value.find("reasons");
    if (reasons != value.end() && reasons->is_array()) {
      bool first = true;
      for (const auto& reason : *reasons) {
        // A skipped entry adds no separator, so ["a", 1, "b"] gives "a\nb".
        if (!reason.is_string()) continue;
        if (!first) joined += '\n';
        joined += reason.get_ref<const std::string&>();
        first = false;
      }
    }
  }
  return joined.empty() ? std::string(kProtectionNotReady) : joined;
}

}  // namespace quorl::control
