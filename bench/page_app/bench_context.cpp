/*
 * Starts from the app's own context and replaces its identifier, the first window's URL and the
 * assets; the built context needs at least one window.
 */
#include "page_app/bench_context.h"

#include "app/app_context.h"

namespace quorl::bench {

fw::AppContext bench_app_context(std::string page, std::shared_ptr<fw::AssetProvider> assets) {
  fw::AppContext context = app::build_app_context();
  context.config.identifier = "com.velun.quorl.bench";
  context.config.windows.front().url = std::move(page);
  context.assets = std::move(assets);
  return context;
}

}  // namespace quorl::bench
