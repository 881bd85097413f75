#pragma once

#include <nlohmann/json.hpp>

#include "context.h"
#include "store.h"

// Values of the program that the state report and the diagnostics summary share.
namespace quorl::standin::commands {

// The proxy engine version the program is built for.
inline constexpr const char* kExpectedProxyVersion = "1.14.4";
// The browser version that "chrome prepare" sets up.
inline constexpr const char* kPreparedChromeVersion = "138.0.7204.158";

const char* program_version();

nlohmann::json runtime_json(const Context& context);
nlohmann::json proxy_core_json(const Data& data);

}  // namespace quorl::standin::commands
