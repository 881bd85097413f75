#pragma once

#include <string_view>

#include "core/core_state.h"
#include "support/result.h"

namespace quorl::control {

// The pages' request to open a web address in a running environment's browser. The runs this
// client starts through the system-control host take no hand-over of addresses, so after its
// checks it always refuses; it changes nothing.
[[nodiscard]] Status open_in_environment(const core::Core& core, std::string_view id,
                                         std::string_view url);

// An address that may be handed to a browser: "https://" or "http://" (lower case), at most 4096
// bytes, with no white space and no control character anywhere.
bool is_openable_web_address(std::string_view url);

}  // namespace quorl::control
