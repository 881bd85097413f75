#pragma once

#include <string>
#include <string_view>

#include "support/result.h"

namespace quorl::embed {

// The bytes as one Brotli stream at the highest quality: the table is made once per build
// and read many times, so a slow encoder is the right trade.
[[nodiscard]] Result<std::string> brotli_compress(std::string_view bytes);

}  // namespace quorl::embed
