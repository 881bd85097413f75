#pragma once

#include <string>
#include <vector>

#include "framework/context.h"

namespace quorl::embed {

// Everything of the application context that is fixed when the client is built.
struct ContextData {
  fw::Config config;
  fw::PackageInfo package;
  fw::Icon window_icon;
  std::vector<fw::Grant> grants;
};

// C++ source defining embedded_config(), embedded_package(), embedded_window_icon() and
// embedded_grants() in quorl::app with exactly these values.
std::string context_source(const ContextData& data);

}  // namespace quorl::embed
