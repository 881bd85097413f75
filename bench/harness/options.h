#pragma once

#include <cstddef>
#include <string_view>

#include "support/result.h"

namespace quorl::bench {

// The positive number after `name` ("--runs 500") among the arguments, else `fallback`.
[[nodiscard]] Result<std::size_t> count_option(int argc, char** argv, std::string_view name,
                                               std::size_t fallback);

}  // namespace quorl::bench
