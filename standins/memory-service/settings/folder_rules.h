#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "store.h"

namespace memory_standin::settings {

namespace fs = std::filesystem;

// Whether `path` lies inside `folder` (or is it).
bool is_inside(const fs::path& path, const fs::path& folder);

// An absolute folder that exists, given by the user; refuses anything else with `missing`.
fs::path existing_folder(std::string_view given, const std::string& missing);

// A library's folder may not be another library's, lie inside one or hold one, and may not be
// the service's own data folder.
void require_free_folder(Store& store, const fs::path& folder, std::string_view except_id = {});

}  // namespace memory_standin::settings
