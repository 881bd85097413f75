#pragma once

#include <optional>
#include <string>

#include "command_line.h"
#include "store.h"
#include "support/result.h"

// The settings of an environment as "env add" and "env edit" give them, checked together.
namespace quorl::standin::commands {

struct EnvironmentSettings {
  std::string name;
  std::string region;
  std::string node;                   // a node id; "" or "none": no node
  std::optional<std::string> locale;  // absent or empty: the region's default
  std::optional<std::string> window;  // absent: keep (the default for a new environment)
  std::string scale;
  std::string color;
};

EnvironmentSettings settings_from(const Arguments& arguments);

// Checks every setting against the data and writes them into the environment.
[[nodiscard]] Status apply_settings(const Data& data, const EnvironmentSettings& settings,
                                    Environment& environment);

}  // namespace quorl::standin::commands
