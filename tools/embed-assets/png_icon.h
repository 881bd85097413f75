#pragma once

#include <string_view>

#include "framework/context.h"
#include "support/result.h"

namespace quorl::embed {

// Decodes a PNG of any colour type or depth into 8-bit RGBA pixels, row by row, unpremultiplied.
[[nodiscard]] Result<fw::Icon> decode_png_rgba(std::string_view png);

}  // namespace quorl::embed
