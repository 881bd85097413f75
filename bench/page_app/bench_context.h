#pragma once

#include <memory>
#include <string>

#include "framework/context.h"

namespace quorl::bench {

// The client's built-in context (configuration, security policy, page API, permission table)
// with a window "main" that opens `page` from `assets`, under an identifier of the benchmarks'
// own so that a client running on the same session bus is never handed our launch.
fw::AppContext bench_app_context(std::string page, std::shared_ptr<fw::AssetProvider> assets);

}  // namespace quorl::bench
