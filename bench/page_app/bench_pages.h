#pragma once

#include "app/asset_table.h"

namespace quorl::app {

// The benchmark's own pages (bench/page), embedded by the build the way the client's are.
const AssetData& bench_page_assets();

}  // namespace quorl::app
