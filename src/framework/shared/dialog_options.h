#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/result.h"

namespace quorl::fw {

enum class PickKind { File, Folder };
enum class PickCount { One, Many };

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // "png", or "*" for every file
};

// The arguments of "plugin:dialog|open": {options: {directory, multiple, title, defaultPath,
// filters}}; every member may be left out.
struct OpenOptions {
  PickKind kind = PickKind::File;
  PickCount count = PickCount::One;
  std::optional<std::string> title;
  std::optional<std::filesystem::path> default_path;
  std::vector<FileFilter> filters;
};

[[nodiscard]] Result<OpenOptions> parse_open_options(const nlohmann::json& args);

// What the page receives: null when nothing was chosen, a path, or a list of paths.
nlohmann::json picked_paths_reply(const std::vector<std::string>& paths, PickCount count);

}  // namespace quorl::fw
