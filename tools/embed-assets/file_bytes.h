#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "support/result.h"

namespace quorl::embed {

// The whole content of a file, byte for byte.
[[nodiscard]] Result<std::string> read_file(const std::filesystem::path& path);

// Replaces the file with `content`, creating its folder when needed.
[[nodiscard]] Status write_file(const std::filesystem::path& path, std::string_view content);

}  // namespace quorl::embed
