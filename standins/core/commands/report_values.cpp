/*
 * Supplies the program version from the build macro and the runtime and proxy core JSON values
 * shared by the reports.
 */
#include "commands/report_values.h"

namespace quorl::standin::commands {

const char* program_version() {
  return QUORL_CORE_VERSION;
}

nlohmann::json runtime_json(const Context& context) {
  return {{"platform", context.control.platform},
          {"browserPreparation", context.control.browser_preparation}};
}

nlohmann::json proxy_core_json(const Data& data) {
  // An empty path means no proxy core is recorded, so the report gets JSON null instead of an
  // object.
  if (data.proxy_core.path.empty()) return nullptr;
  return {{"path", data.proxy_core.path},
          {"sha256", data.proxy_core.sha256},
          {"expectedVersion", data.proxy_core.expected_version}};
}

}  // namespace quorl::standin::commands
