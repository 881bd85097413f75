#pragma once

#include <string>
#include <string_view>

#include "asset_bundle.h"

namespace quorl::embed {

// C++ source defining `const quorl::app::AssetData& <function>()` over the bundle, fixed at
// compile time: the streams in one array, the entries sorted by key for exact lookup.
std::string asset_table_source(const AssetBundle& bundle, std::string_view function);

}  // namespace quorl::embed
