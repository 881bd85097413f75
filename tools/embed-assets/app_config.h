#pragma once

#include <nlohmann/json.hpp>

#include "framework/context.h"
#include "support/result.h"

namespace quorl::embed {

// The application's configuration file: what the framework is told about the product.
struct AppConfig {
  fw::Config config;
  fw::PackageInfo package;
};

// Reads the configuration; every member is required and checked, so a mistake stops the build
// instead of reaching the running client.
[[nodiscard]] Result<AppConfig> parse_app_config(const nlohmann::json& document);

}  // namespace quorl::embed
