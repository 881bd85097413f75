#pragma once

#include <filesystem>
#include <string_view>

#include "support/result.h"

namespace quorl::core {

inline constexpr std::string_view kFolderMissing = "目录还不存在";

// The program that shows a folder to the user, found on the search path. It is started and
// left to run on its own.
struct FolderOpener {
  std::filesystem::path program = "xdg-open";
};

// Shows an existing folder (links followed); "目录还不存在" for anything else.
[[nodiscard]] Status open_directory(const std::filesystem::path& path,
                                    const FolderOpener& opener = {});

// Creates the folder and every missing folder above it, then shows it.
[[nodiscard]] Status prepare_folder(std::string_view path, const FolderOpener& opener = {});

[[nodiscard]] Status open_folder(std::string_view path, const FolderOpener& opener = {});

}  // namespace quorl::core
