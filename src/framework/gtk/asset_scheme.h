#pragma once

#include <webkit/webkit.h>

#include <memory>
#include <string>

#include "framework/context.h"

namespace quorl::fw::gtk {

// Serves the application's assets under its own scheme, registered as secure (storage and Web
// Crypto work) and CORS-enabled.
void register_asset_scheme(WebKitWebContext* context, std::shared_ptr<AssetProvider> assets,
                           std::string policy);

}  // namespace quorl::fw::gtk
