#pragma once

#include <filesystem>
#include <string>

#include "support/result.h"

namespace quorl::standin {

// The SHA-256 of a file's bytes as lower-case hexadecimal.
[[nodiscard]] Result<std::string> sha256_of_file(const std::filesystem::path& file);

}  // namespace quorl::standin
