#pragma once

#include <filesystem>

#include "support/result.h"

namespace quorl::control {

// The library's file name on this platform.
inline constexpr std::string_view kControlLibraryName = "libQuorlUnifiedControlClient.so";

// Where the native control library must lie for an executable in `executable_dir`: the bundle's
// "Contents/Frameworks" folder, reached without any symbolic link. An empty `executable_dir`
// means the system could not tell where the executable is.
[[nodiscard]] Result<std::filesystem::path> bundle_library_path(
    const std::filesystem::path& executable_dir);

}  // namespace quorl::control
