/*
 * Assembles the framework's application context from data embedded at build time (configuration,
 * package, window icon, permission grants and the compressed asset table) plus the framework's
 * standard page scripts.
 */
#include "app/app_context.h"

#include <memory>

#include "app/asset_table.h"
#include "framework/page-api/page_api.h"

namespace quorl::app {

fw::AppContext build_app_context() {
  return fw::AppContext{
      .config = embedded_config(),
      .package = embedded_package(),
      .default_window_icon = embedded_window_icon(),
      // The framework's core page API, then the dialog plug-in's.
      .page_api_scripts = fw::page_api::standard_scripts(),
      .permissions = fw::PermissionTable{.grants = embedded_grants()},
      .assets = std::make_shared<AssetTable>(embedded_assets()),
  };
}

}  // namespace quorl::app
